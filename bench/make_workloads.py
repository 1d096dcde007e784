#!/usr/bin/env python3
"""Writes the benchmark's messages into a directory (CRLF line ends, as mail
travels): a synthetic message of text and base64 images of random bytes,
one large base64 attachment, one large quoted-printable part, many small
parts, nesting below and at the parser's limit, and messages generated in
the shape of real mail (one alone, and a batch of them in batch/). The
content is pseudo-random but the same on every run."""
import base64
import binascii
import os
import random
import sys

CRLF = b"\r\n"
# The parser's nesting limit (kMaxNesting): a message nested this deep is
# parsed whole by both sides, one deeper is not.
NESTING_LIMIT = 32
BATCH_SIZE = 100


def header(lines):
    return CRLF.join(l.encode() for l in lines) + CRLF + CRLF


def top(subject, content_type):
    return header([
        "From: Ada Example <ada@example.org>",
        "To: Bob Example <bob@example.net>",
        "Subject: " + subject,
        "Date: Sat, 26 Dec 2026 10:00:00 +0000",
        "Message-ID: <%s@example.org>" % subject.replace(" ", "."),
        "MIME-Version: 1.0",
        "Content-Type: " + content_type,
    ])


def b64_lines(data):
    text = base64.b64encode(data)
    return CRLF.join(text[i:i + 76] for i in range(0, len(text), 76)) + CRLF


def qp_lines(text):
    return binascii.b2a_qp(text).replace(b"\n", CRLF)


WORDS = ("the message text goes on with words of every length, some longer "
         "than others, and now and then a name like Zürich, Ålesund or Kraków "
         "or a price in € to keep the encoder busy").split()


def prose(rnd, size):
    out, length = [], 0
    while length < size:
        line = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(6, 14)))
        out.append(line)
        length += len(line.encode()) + 1
    return ("\n".join(out) + "\n").encode()


def part(headers, body):
    return header(headers) + body


def multipart(boundary, parts, preamble=b"This is a multi-part message in MIME format." + CRLF):
    out = preamble
    for p in parts:
        out += b"--" + boundary.encode() + CRLF + p
        if not p.endswith(CRLF):
            out += CRLF
    return out + b"--" + boundary.encode() + b"--" + CRLF


def text_images(rnd):
    text = prose(rnd, 6000).replace(b"\n", CRLF)
    html = (b"<html><body><p>" + prose(rnd, 9000).replace(b"\n", b"</p>" + CRLF + b"<p>") + b"</p>" +
            b"".join(b'<img src="cid:image%d@example.org">' % i for i in range(4)) + b"</body></html>" + CRLF)
    alternative = multipart("alt-7d1c", [
        part(["Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 8bit"], text),
        part(["Content-Type: text/html; charset=utf-8", "Content-Transfer-Encoding: 8bit"], html),
    ], b"")
    images = [
        part(["Content-Type: image/png; name=\"image%d.png\"" % i, "Content-Transfer-Encoding: base64",
              "Content-ID: <image%d@example.org>" % i, "Content-Disposition: inline; filename=\"image%d.png\"" % i],
             b64_lines(rnd.randbytes(size)))
        for i, size in enumerate((48000, 29000, 21000, 14000))
    ]
    body = multipart("rel-55aa", [part(["Content-Type: multipart/alternative; boundary=\"alt-7d1c\""], alternative)]
                     + images)
    return top("text with images", 'multipart/related; boundary="rel-55aa"; type="multipart/alternative"') + body


def large_attachment(rnd, encoding, size):
    note = prose(rnd, 2000).replace(b"\n", CRLF)
    if encoding == "base64":
        attachment = part(["Content-Type: application/octet-stream; name=\"archive.bin\"",
                           "Content-Transfer-Encoding: base64",
                           "Content-Disposition: attachment; filename=\"archive.bin\""],
                          b64_lines(rnd.randbytes(size)))
    else:
        # Text whose lines mostly pass as they are, with escapes for the
        # non-ASCII letters and soft breaks for the long lines.
        chunk = prose(rnd, 1 << 20)
        text = chunk * (size // len(chunk)) + chunk[:size % len(chunk)]
        attachment = part(["Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: quoted-printable",
                           "Content-Disposition: attachment; filename=\"report.txt\""], qp_lines(text))
    body = multipart("big-0f0f", [part(["Content-Type: text/plain; charset=utf-8"], note), attachment])
    return top("large " + encoding, 'multipart/mixed; boundary="big-0f0f"') + body


def small_parts(rnd, count):
    parts = []
    for i in range(count):
        if i % 3 == 2:
            parts.append(part(["Content-Type: application/octet-stream; name=\"item%d.dat\"" % i,
                               "Content-Transfer-Encoding: base64",
                               "Content-Disposition: attachment; filename=\"item%d.dat\"" % i],
                              b64_lines(rnd.randbytes(600))))
        else:
            parts.append(part(["Content-Type: text/plain; charset=us-ascii"],
                              prose(rnd, 1150).replace(b"\n", CRLF)))
    return top("%d parts" % count, 'multipart/mixed; boundary="many-3c3c"') + multipart("many-3c3c", parts)


def nested(rnd, depth):
    inner = part(["Content-Type: text/plain; charset=us-ascii"], prose(rnd, 400).replace(b"\n", CRLF))
    for level in range(depth - 1, 0, -1):
        boundary = "nest-%d" % level
        sibling = part(["Content-Type: text/plain; charset=us-ascii"], prose(rnd, 200).replace(b"\n", CRLF))
        inner = part(["Content-Type: multipart/mixed; boundary=\"%s\"" % boundary],
                     multipart(boundary, [sibling, inner], b""))
    return top("%d levels" % depth, 'multipart/mixed; boundary="nest-0"') + multipart("nest-0", [inner])


# Messages shaped like real mail: a Received chain and the usual header
# fields, a quoted-printable text and HTML pair, in most a multipart/related
# with one or two inline images, now and then a small attachment or a
# forwarded message. The images and attachments are random bytes (as
# compressed data looks); their sizes make up the message's size.
HOSTS = ("mx1.example.net", "mail-relay.example.com", "smtp.provider.example", "edge7.mailhost.example",
         "filter.corp.example", "localhost")
NAMES = ("Ada Lovelace", "Bob Builder", "Carla Mendes", "Dmitri Ivanov", "Eun-ji Park", "Fatima Haddad")


def address(rnd):
    name = rnd.choice(NAMES)
    return '"%s" <%s@%s>' % (name, name.split()[0].lower(), rnd.choice(HOSTS[:5]))


def received_chain(rnd):
    lines = []
    for hop in range(rnd.randint(2, 7)):
        lines += ["Received: from %s (%s [192.0.2.%d])" % (rnd.choice(HOSTS), rnd.choice(HOSTS), rnd.randint(1, 254)),
                  "\tby %s with ESMTPS id %08X" % (rnd.choice(HOSTS), rnd.getrandbits(32)),
                  "\tfor <bob@example.net>; Sat, 26 Dec 2026 10:%02d:%02d +0000" % (59 - hop, rnd.randint(0, 59))]
    return lines


def mail_headers(rnd, subject, content_type, forwarded=False):
    lines = [] if forwarded else ["Return-Path: <bounce-%d@example.com>" % rnd.randint(1, 9999)] + received_chain(rnd)
    lines += ["From: " + address(rnd), "To: " + address(rnd), "Subject: " + subject,
              "Date: Sat, 26 Dec 2026 10:%02d:00 +0000" % rnd.randint(0, 59),
              "Message-ID: <%016x@example.org>" % rnd.getrandbits(64), "MIME-Version: 1.0"]
    optional = ["Cc: " + address(rnd), "Reply-To: " + address(rnd), "X-Mailer: Example Mail 8.2",
                "Thread-Topic: " + subject, "List-Unsubscribe: <mailto:leave-%d@example.com>" % rnd.randint(1, 99),
                "Authentication-Results: mx1.example.net; spf=pass smtp.mailfrom=example.com;",
                "\tdkim=pass header.d=example.com", "X-Spam-Score: -0.%d" % rnd.randint(1, 9)]
    lines += optional[:rnd.randint(0, len(optional))]
    lines.append("Content-Type: " + content_type)
    return lines[:40]


def qp_part(content_type, text):
    return part(["Content-Type: %s; charset=utf-8" % content_type, "Content-Transfer-Encoding: quoted-printable"],
                qp_lines(text))


def alternative_pair(rnd, size, boundary):
    text = prose(rnd, size)
    paragraphs = text.split(b"\n")
    html = (b'<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"></head>\n'
            b'<body style="font-family: Arial, sans-serif; font-size: 14px;">\n' +
            b"".join(b'<p style="margin: 0 0 8px 0;">' + p + b"</p>\n" for p in paragraphs if p) +
            b"</body></html>\n")
    return part(["Content-Type: multipart/alternative; boundary=\"%s\"" % boundary],
                multipart(boundary, [qp_part("text/plain", text), qp_part("text/html", html)], b""))


def inline_image(rnd, index, size):
    return part(["Content-Type: image/jpeg; name=\"image%03d.jpg\"" % index, "Content-Transfer-Encoding: base64",
                 "Content-ID: <image%03d@example.org>" % index,
                 "Content-Disposition: inline; filename=\"image%03d.jpg\"" % index],
                b64_lines(rnd.randbytes(size)))


def real_mail_shaped(rnd, size, images=None, nested_ok=True):
    tag = "%08x" % rnd.getrandbits(32)
    text_size = min(size // 3, rnd.randint(600, 12000)) if size > 6000 else size // 3
    room = max(0, size - 3 * text_size - 2500)  # what text, HTML and headers leave, base64 grown by 4/3
    if images is None:
        images = 0 if room < 3000 else rnd.choice((1, 1, 2))
    extra = rnd.random() if nested_ok else 1.0
    content = alternative_pair(rnd, text_size, "alt-" + tag)
    if images:
        sizes = [room * 3 // 4 // images] * images
        body_parts = [content] + [inline_image(rnd, i, n) for i, n in enumerate(sizes)]
        content = part(["Content-Type: multipart/related; boundary=\"rel-%s\"; type=\"multipart/alternative\"" % tag],
                       multipart("rel-" + tag, body_parts, b""))
    if extra < 0.15:
        attachment = part(["Content-Type: application/pdf; name=\"invoice.pdf\"", "Content-Transfer-Encoding: base64",
                           "Content-Disposition: attachment; filename=\"invoice.pdf\""],
                          b64_lines(rnd.randbytes(rnd.randint(2000, 12000))))
        content = part(["Content-Type: multipart/mixed; boundary=\"mix-%s\"" % tag],
                       multipart("mix-" + tag, [content, attachment]))
    elif extra < 0.25:
        inner = real_mail_shaped(rnd, rnd.randint(2000, 8000), 0, False)
        forwarded = part(["Content-Type: message/rfc822", "Content-Disposition: inline"], inner)
        content = part(["Content-Type: multipart/mixed; boundary=\"mix-%s\"" % tag],
                       multipart("mix-" + tag, [content, forwarded]))
    # The outermost part's own type moves into the message's header block.
    head, _, body = content.partition(CRLF + CRLF)
    content_type = head.decode().split("Content-Type: ", 1)[1]
    subject = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(3, 8)))
    return header(mail_headers(rnd, subject, content_type, not nested_ok)) + body


def log_uniform_size(rnd, low, high):
    return int(low * (high / low) ** rnd.random())


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    rnd = random.Random(20261226)
    messages = {
        "text_images.eml": lambda: text_images(rnd),
        "base64_attachment.eml": lambda: large_attachment(rnd, "base64", 50 << 20),
        "qp_part.eml": lambda: large_attachment(rnd, "quoted-printable", 50 << 20),
        "parts_1000.eml": lambda: small_parts(rnd, 1000),
        "parts_8000.eml": lambda: small_parts(rnd, 8000),
        "nested_10.eml": lambda: nested(rnd, 10),
        "nested_32.eml": lambda: nested(rnd, NESTING_LIMIT),
        "parts_10.eml": lambda: small_parts(rnd, 10),
        "parts_100.eml": lambda: small_parts(rnd, 100),
        "real_mail_shaped.eml": lambda: real_mail_shaped(rnd, 24000, 1),
    }
    for name, make in messages.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(make())
    batch = os.path.join(directory, "batch")
    os.makedirs(batch, exist_ok=True)
    for i in range(BATCH_SIZE):
        with open(os.path.join(batch, "mail_%03d.eml" % i), "wb") as out:
            out.write(real_mail_shaped(rnd, log_uniform_size(rnd, 2000, 200000)))


if __name__ == "__main__":
    main()
