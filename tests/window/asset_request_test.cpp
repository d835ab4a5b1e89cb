/*
 * Tests the serving of embedded, Brotli-compressed page files by URL. answer_asset_request finds
 * the path in an EmbeddedAsset table and decompresses the file. It checks the result against the
 * recorded size and sets a content type from the extension. Only the HTML document gets a
 * Content-Security-Policy header. The fixture builds a two-entry table from strings compressed by
 * the local helper; the last tests check the build-generated table and the window icon's PNG
 * header.
 */
#include "window/asset_request.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "window/content_security_policy.h"

namespace rovendal::window {
namespace {

// Sizes the buffer to Brotli's worst-case bound for the input, then lets BrotliEncoderCompress
// write the real compressed length back into size.
std::vector<unsigned char> brotli(const std::string& text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    text.size(), reinterpret_cast<const uint8_t*>(text.data()),
                                    &size, out.data()));
  // Trims to the bytes actually written, so the table entry's compressed length covers only the
  // stream.
  out.resize(size);
  return out;
}

// A small asset table: the page document and a script, compressed as the build does.
class AssetTable : public ::testing::Test {
 protected:
  const std::string page = "<!doctype html><div id=\"root\"></div>";
  const std::string script = "console.log('page');";
  // Members initialize in declaration order, so page and script exist before they are compressed.
  // The packed vectors exist before assets stores their data() pointers, so those vectors must
  // stay alive as long as the table.
  std::vector<unsigned char> packed_page = brotli(page);
  std::vector<unsigned char> packed_script = brotli(script);
  // Each entry holds the path, a pointer to the compressed bytes, the compressed length and the
  // expected decompressed length.
  std::vector<EmbeddedAsset> assets = {
      {"/index.html", packed_page.data(), packed_page.size(), page.size()},
      {"/assets/index-hj4XRqv4.js", packed_script.data(), packed_script.size(), script.size()},
  };
};

TEST_F(AssetTable, ServesTheDocumentWithThePolicyAndOtherFilesWithout) {
  // The document and the script answer differently: only the document carries the policy header,
  // and the script's headers are empty.
  AssetAnswer document = answer_asset_request(assets, "rovendal://localhost/index.html");
  EXPECT_EQ(document.status, 200);
  EXPECT_EQ(document.content_type, "text/html");
  EXPECT_EQ(document.body, page);
  ASSERT_EQ(document.headers.size(), 1u);
  EXPECT_EQ(document.headers[0].first, "Content-Security-Policy");
  // Compared as one exact string, so any change to the policy, even to spacing or directive order,
  // must be made here too.
  EXPECT_EQ(document.headers[0].second,
            "default-src 'self'; connect-src ipc: http://ipc.localhost; img-src 'self' data:; "
            "style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; "
            "base-uri 'none'; frame-ancestors 'none'; form-action 'none'");

  AssetAnswer code = answer_asset_request(assets, "rovendal://localhost/assets/index-hj4XRqv4.js");
  EXPECT_EQ(code.status, 200);
  EXPECT_EQ(code.content_type, "text/javascript");
  EXPECT_EQ(code.body, script);
  EXPECT_TRUE(code.headers.empty());
}

// Lookup does no normalization. The root maps to the document and query and fragment are dropped,
// but case, a trailing or doubled slash and dot segments all miss. The host must be localhost with
// no port.
TEST_F(AssetTable, LooksPathsUpExactly) {
  struct Case {
    const char* url;
    int status;
  };
  const Case cases[] = {
      {"rovendal://localhost/", 200},                       // the document
      {"rovendal://localhost/index.html?reload=1#x", 200},  // query and fragment ignored
      {"rovendal://localhost/INDEX.HTML", 404},
      {"rovendal://localhost/index.html/", 404},
      {"rovendal://localhost//index.html", 404},
      {"rovendal://localhost/assets/../index.html", 404},
      {"rovendal://localhost/missing.png", 404},
      {"rovendal://otherhost/index.html", 404},
      {"rovendal://localhost:1/index.html", 404},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer_asset_request(assets, c.url).status, c.status) << c.url;
}

// Each kind of damage gives 500 rather than 404: a stream cut to its first 5 bytes, a recorded
// size one larger than the real content, and one smaller.
TEST_F(AssetTable, RefusesDamagedOrMisSizedFiles) {
  std::vector<unsigned char> broken(packed_page.begin(), packed_page.begin() + 5);
  std::vector<EmbeddedAsset> damaged = {
      {"/index.html", broken.data(), broken.size(), page.size()},
      {"/short.js", packed_script.data(), packed_script.size(), script.size() + 1},
      {"/long.js", packed_script.data(), packed_script.size(), script.size() - 1},
  };
  for (const char* url : {"rovendal://localhost/index.html", "rovendal://localhost/short.js",
                          "rovendal://localhost/long.js"}) {
    AssetAnswer answer = answer_asset_request(damaged, url);
    EXPECT_EQ(answer.status, 500) << url;
  }
}

// The type comes only from an extension in the last path segment, matched case-sensitively. So
// "/dir.png/file" and ".HTML" both fall back to application/octet-stream.
TEST(ContentType, ByExtension) {
  const std::map<std::string, std::string> cases = {
      {"/index.html", "text/html"},
      {"/assets/index-hj4XRqv4.js", "text/javascript"},
      {"/assets/index-DII9nMFk.css", "text/css"},
      {"/rovendal-logo-mark-full-color.png", "image/png"},
      {"/rovendal-logo-mark-full-color.ico", "image/x-icon"},
      {"/standard.png", "image/png"},
      {"/data.json", "application/json"},
      {"/noextension", "application/octet-stream"},
      {"/dir.png/file", "application/octet-stream"},
      {"/index.HTML", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases)
    EXPECT_EQ(content_type_for_path(path), type) << path;
}

// The table the build generated: exactly the page's six files, each intact.
TEST(EmbeddedPage, HoldsTheSixPageFilesIntact) {
  // The count is asserted as well as each name, so a file added to or dropped from the build fails
  // here.
  const char* expected[] = {"/index.html",
                            "/assets/index-hj4XRqv4.js",
                            "/assets/index-DII9nMFk.css",
                            "/rovendal-logo-mark-full-color.png",
                            "/rovendal-logo-mark-full-color.ico",
                            "/standard.png"};
  std::span<const EmbeddedAsset> files = embedded_page_files();
  ASSERT_EQ(files.size(), 6u);
  for (const char* path : expected) {
    const EmbeddedAsset* asset = find_asset(files, path);
    ASSERT_NE(asset, nullptr) << path;
    Result<std::string> bytes = decompress_asset(*asset);
    ASSERT_TRUE(bytes.ok()) << path << ": " << bytes.error().text();
    // The decompressed length must equal the size recorded in the table for every file.
    EXPECT_EQ(bytes->size(), asset->size) << path;
  }
  // The loop already asserted that the document is present before it is dereferenced here.
  Result<std::string> document = decompress_asset(*find_asset(files, "/index.html"));
  // The document must contain the root element and name the script exactly as the table lists it,
  // tying the table and the document to the same build.
  EXPECT_NE(document->find("id=\"root\""), std::string::npos);
  EXPECT_NE(document->find("/assets/index-hj4XRqv4.js"), std::string::npos);
}

TEST(EmbeddedPage, WindowIconIsA256PixelSquarePng) {
  std::span<const unsigned char> png = window_icon_png();
  // The 8-byte signature, 4-byte chunk length, 4-byte "IHDR" type and 4-byte width come first, so
  // the height ends at byte 24.
  ASSERT_GT(png.size(), 24u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  // PNG stores integers big-endian, so the first byte is the most significant.
  auto be32 = [&](std::size_t at) {
    return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) |
           (uint32_t(png[at + 2]) << 8) | uint32_t(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 256u);  // IHDR width
  EXPECT_EQ(be32(20), 256u);  // IHDR height
}

}  // namespace
}  // namespace rovendal::window
