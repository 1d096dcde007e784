// What a line is to the multiparts a parse is inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary_stack.h"

namespace {

using mimvola::LineKind;

// Each row is judged by a stack of its own. Where several boundaries fit, the rows expect the
// innermost: with "--b--" outside and "--b" inside, the line "--b--" could open level 0 or close
// level 1, and the closer at level 1 is expected.
TEST(BoundaryStack, ClassifiesLines) {
  const LineKind ordinary = LineKind::kOrdinary, opener = LineKind::kOpener, closer = LineKind::kCloser;
  struct Case {
    const char *name;
    // Boundaries are given with their two leading hyphens, so the line "b" does not match "--b".
    std::vector<std::string> stack;  // outermost first
    // The text without its line end; a CR left on it makes the line ordinary. Length counts too:
    // "--b" padded to kBodyPiece characters is ordinary, to one less still an opener.
    std::string line;
    LineKind kind;
    // Index into stack, 0 being the outermost; ordinary rows hold 0 only as a filler.
    size_t level;  // when not ordinary
  } cases[] = {
      {"opener", {"--b"}, "--b", opener, 0},
      {"closer", {"--b"}, "--b--", closer, 0},
      {"opener padded with a blank and a TAB", {"--b"}, "--b \t", opener, 0},
      {"closer padded", {"--b"}, "--b--\t \t", closer, 0},
      {"case ignored", {"--Abc"}, "--aBC--", closer, 0},
      {"a line that begins with the boundary", {"--b"}, "--bX is a line of the body", ordinary, 0},
      {"text after the padding", {"--b"}, "--b x", ordinary, 0},
      {"text after the closer", {"--b"}, "--b--x", ordinary, 0},
      {"text after the padded closer", {"--b"}, "--b-- done", ordinary, 0},
      {"one hyphen after the boundary", {"--b"}, "--b-", ordinary, 0},
      {"three hyphens after the boundary", {"--b"}, "--b---", ordinary, 0},
      {"the boundary without its hyphens", {"--b"}, "b", ordinary, 0},
      {"leading blank", {"--b"}, " --b", ordinary, 0},
      {"shorter than the boundary", {"--boundary"}, "--bound", ordinary, 0},
      {"no multipart", {}, "--b", ordinary, 0},
      {"hyphens alone", {"--b"}, "--", ordinary, 0},
      {"an enclosing multipart's opener", {"--out", "--in"}, "--out", opener, 0},
      {"an enclosing multipart's closer", {"--out", "--in"}, "--out--", closer, 0},
      {"the innermost multipart's", {"--out", "--in"}, "--in--", closer, 1},
      {"a prefix of a deeper boundary", {"--n3", "--n33"}, "--n3", opener, 0},
      {"a deeper boundary that the outer one is a prefix of", {"--n3", "--n33"}, "--n33", opener, 1},
      {"a deeper boundary's closer", {"--n3", "--n33"}, "--n33--", closer, 1},
      {"a longer outer boundary", {"--n33", "--n3"}, "--n33--", closer, 0},
      {"a boundary repeated: the innermost", {"--b", "--x", "--b"}, "--b", opener, 2},
      {"a boundary repeated: its closer", {"--b", "--x", "--b"}, "--b--", closer, 2},
      {"a boundary that ends in hyphens: its opener", {"--b--"}, "--b--", opener, 0},
      {"the closer of one, the opener of another", {"--b--", "--b"}, "--b--", closer, 1},
      {"line end bytes are no padding", {"--b"}, "--b\r", ordinary, 0},
      {"a line that fills a read piece", {"--b"}, "--b" + std::string(mimvola::kBodyPiece - 3, ' '), ordinary, 0},
      {"padded to one byte less", {"--b"}, "--b" + std::string(mimvola::kBodyPiece - 4, ' '), opener, 0},
  };
  for (const auto &c : cases) {
    mimvola::BoundaryStack stack;
    // The order of the pushes sets the levels: "--out" then "--in" become 0 and 1.
    for (const auto &line : c.stack) stack.push(line);
    const mimvola::LineClass got = stack.classify(c.line);
    // Compared as int so that a mismatch prints as plain numbers.
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.kind)) << c.name;
    // The level of an ordinary line is left unchecked, so nothing here fixes its value.
    if (c.kind != ordinary) {
      EXPECT_EQ(got.level, c.level) << c.name;
    }
    // Must hold for openers and closers alike.
    EXPECT_EQ(got.isSectionLine(), c.kind != ordinary) << c.name;
  }
}

}  // namespace
