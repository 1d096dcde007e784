#!/usr/bin/env python3
"""Writes the benchmark's messages into a directory (CRLF line ends, as mail
travels): text with inline base64 images, one large base64 attachment, one
large quoted-printable part, many small parts and deep nesting. The content
is pseudo-random but the same on every run."""
import base64
import binascii
import os
import random
import sys

CRLF = b"\r\n"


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
        "nested_200.eml": lambda: nested(rnd, 200),
        "parts_10.eml": lambda: small_parts(rnd, 10),
    }
    for name, make in messages.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(make())


if __name__ == "__main__":
    main()
