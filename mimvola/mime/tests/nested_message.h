// Messages of multiparts nested one in the next, for the parser's and the
// writer's tests. At every depth a multipart holds a text part with lines
// that begin with its boundary line and with its closing line, then the
// next multipart and an HTML part after it; the innermost holds the text
// part alone.
#pragma once

#include <functional>
#include <string>

struct NestedMessage {
  int depth;  // multiparts, the message's own first
  // The boundary of the multipart at depth d (0: the message's own).
  std::function<std::string(int)> boundary;

  std::string text(int d) const {
    const std::string b = "--" + boundary(d);
    return "level " + std::to_string(d + 1) + "\n" + b + "X begins with the boundary line\n" + b +
           "-- begins with the closing line\n" + b + "\t-x ends in other text";
  }
  std::string html(int d) const { return "<p>after level " + std::to_string(d + 2) + "</p>"; }
  // The body of the multipart at depth d: its sections and closing line.
  std::string body(int d) const {
    const std::string b = "--" + boundary(d);
    std::string out = b + "\nContent-Type: text/plain\n\n" + text(d) + "\n";
    if (d + 1 < depth)
      out += b + "\nContent-Type: multipart/mixed; boundary=\"" + boundary(d + 1) + "\"\n\n" + body(d + 1) + b +
             "\nContent-Type: text/html\n\n" + html(d) + "\n";
    return out + b + "--\n";
  }
  std::string message() const {
    return "From: a@example.org\nTo: b@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"" +
           boundary(0) + "\"\n\n" + body(0);
  }
};

// Boundaries n0, n1, ...: n3 is a prefix of n33.
inline std::string NumberedBoundary(int d) { return "n" + std::to_string(d); }
// One boundary at every depth.
inline std::string SameBoundary(int) { return "A"; }
// Boundaries that shorten with depth, for a message of depth multiparts:
// every deeper boundary is a prefix of each one further out.
inline std::function<std::string(int)> ShrinkingBoundary(int depth) {
  return [depth](int d) { return std::string(depth - d, 'p'); };
}
