// Redaction of a text that arrives in pieces: whatever the pieces, the output is redact_secrets of
// the whole text, byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/redaction/redaction.h"
#include "diagnostics/redaction/redaction_pieces.h"

namespace rovendal::diagnostics {
namespace {

struct Fed {
  std::string text;
  std::vector<std::string> handed_on;  // before finish()
};

// Feeds `parts` to a redactor that takes `piece_bytes` at a time.
Fed redact_in_parts(const std::vector<std::string_view>& parts, std::size_t piece_bytes) {
  PieceRedactor redactor(piece_bytes);
  Fed fed;
  const RedactedOutput collect = [&fed](std::string_view text) {
    fed.text.append(text);
    return success();
  };
  const RedactedOutput collect_early = [&fed](std::string_view text) {
    fed.handed_on.emplace_back(text);
    fed.text.append(text);
    return success();
  };
  for (std::string_view part : parts)
    EXPECT_TRUE(redactor.add(part, collect_early).ok());
  EXPECT_TRUE(redactor.finish(collect).ok());
  return fed;
}

// Texts whose secrets sit where a cut inside a line would change them: values that run to the end
// of their line, keys and values on both sides of line ends, CR LF, bytes that are not UTF-8, and
// a line far longer than a piece.
std::vector<std::string> tricky_texts() {
  return {
      "",
      "\n\n\n",
      "{\"password\":\"runs to the end of the line\n\"token\":\"x\"}\nlast",
      "Authorization: Bearer abc.def\r\nAuthorization: Bearer ghi\r\n\r\nok\r\n",
      "a eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl\neyJx.eyJy.z heyJude.mp3.bak\n",
      "\xE2\x82\npassword=\xFF\xFEsecret&token=\xF0\x9F\n\x98\x80 api_key=k\n",
      "password :   hunter2\nCookie: a=b; c=d\nurl https://user:pa55@host/x\n",
      "{\\\"client_secret\\\":\\\"s3cr3t\\\"}\n'refresh_token': 'r'\nx-api-key: abc\n",
      "\"secret\":\"" + std::string(300, 'a') + "\nsecret=" + std::string(200, 'b') + " after\n" +
          std::string(150, 'c') + " token=tail-without-line-end",
      "\r\r\n\rpassword=a\rtoken=b\r\n",
      "token: Bearer\nb-1 --password\np-1 with Bearer \nx\nrun --api-key k-2 Bearer b-3\n",
      "GET https://user:apikey:a/b&@host/x\n/v2/?key=\nK-1\nInvalid token: signature\nmismatch\n",
  };
}

TEST(PieceRedactor, TwoPartsCutAnywhereGiveTheWholeTextsRedaction) {
  for (const std::string& text : tricky_texts()) {
    const std::string expected = redact_secrets(text);
    for (std::size_t piece_bytes : {1u, 2u, 7u, 64u, 1u << 20}) {
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string_view whole(text);
        const Fed fed = redact_in_parts({whole.substr(0, cut), whole.substr(cut)}, piece_bytes);
        ASSERT_EQ(fed.text, expected) << "piece " << piece_bytes << ", cut at " << cut << " of:\n"
                                      << text;
      }
    }
  }
}

TEST(PieceRedactor, OneByteAtATimeGivesTheWholeTextsRedaction) {
  for (const std::string& text : tricky_texts()) {
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
      bytes.push_back(std::string_view(text).substr(i, 1));
    for (std::size_t piece_bytes : {1u, 5u, 100u})
      EXPECT_EQ(redact_in_parts(bytes, piece_bytes).text, redact_secrets(text))
          << "piece " << piece_bytes << " of:\n"
          << text;
  }
}

// The point of pieces: redacted text leaves as soon as a piece of whole lines has gathered, not at
// the end.
TEST(PieceRedactor, WholeLinesAreHandedOnOnceAPieceHasGathered) {
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += "line " + std::to_string(i) + " password=p" + std::to_string(i) + "\n";
  const Fed fed = redact_in_parts({text, "unfinished"}, 256);
  EXPECT_EQ(fed.text, redact_secrets(text + "unfinished"));
  ASSERT_FALSE(fed.handed_on.empty());
  for (const std::string& piece : fed.handed_on) {
    EXPECT_GE(piece.size(), 256u);
    EXPECT_EQ(piece.back(), '\n');
  }
  // What the first call could hand on, it did: every whole line.
  std::string handed;
  for (const std::string& piece : fed.handed_on)
    handed += piece;
  EXPECT_EQ(handed, redact_secrets(text));
}

}  // namespace
}  // namespace rovendal::diagnostics
