#include "base/json_reader.h"

#include <gtest/gtest.h>

#include "base/json_number_text.h"
#include "base/json_writer.h"

namespace rovendal {
namespace {

std::string outcome_of(std::string_view text) {
  Result<nlohmann::json> value = parse_json_value(text);
  return value.ok() ? value->dump() : "!" + value.error().text();
}

TEST(JsonReaderTest, ParsedValues) {
  const std::pair<std::string, std::string> cases[] = {
      {" {\"b\":1,\"a\":2,\"b\":3}\r\n\t", R"({"a":2,"b":3})"},  // last wins, sorted by name
      {R"({"\u00e9":"\ud83d\ude00\/"})", "{\"\xC3\xA9\":\"\xF0\x9F\x98\x80/\"}"},
      {"[18446744073709551615,-9223372036854775808,1e-400,0.5]",
       "[18446744073709551615,-9223372036854775808,0.0,0.5]"},
      {"\"\"", "\"\""},
      {"", "!EOF while parsing a value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "!byte-order mark is not allowed at line 1 column 1"},
      {"{} {}", "!trailing characters at line 1 column 4"},
      {"[1,]", "!trailing comma at line 1 column 4"},
      {"{\n\"a\" 1}", "!expected `:` at line 2 column 5"},
      {"01", "!invalid number at line 1 column 2"},
      {"1.", "!EOF while parsing a value at line 1 column 3"},
      {"1e999", "!number out of range at line 1 column 6"},
      // Out of range is judged by the value, not by the sign of its exponent.
      {"1" + std::string(400, '0') + "e-1", "!number out of range at line 1 column 405"},
      {"-1" + std::string(400, '0') + ".5e-90", "!number out of range at line 1 column 409"},
      {"[1" + std::string(400, '0') + "e-100,0." + std::string(400, '0') + "1e70]", "[1e+300,0.0]"},
      {"0.0000001e-400", "0.0"},
      {"\"a\tb\"",
       "!control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "!invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "!lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\xFF\"", "!invalid unicode code point at line 1 column 4"},
      {"tru", "!EOF while parsing a value at line 1 column 4"},
      {"{1:2}", "!key must be a string at line 1 column 2"},
      {std::string(129, '[') + std::string(129, ']'),
       "!recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& [text, outcome] : cases)
    EXPECT_EQ(outcome_of(text), outcome) << text;
  EXPECT_EQ(outcome_of(std::string(128, '[') + std::string(128, ']')).substr(0, 4), "[[[[");
}

// A refusal carries where the reader stood as fields, and its text ends with that same place; a
// value that looks like a position in the text does not change either.
TEST(JsonReaderTest, RefusalsCarryTheirPosition) {
  const struct {
    std::string text;
    std::size_t line;
    std::size_t column;
  } cases[] = {
      {"", 1, 1},
      {"\xEF\xBB\xBF{}", 1, 1},
      {"[\n", 2, 1},
      {"{\r\n  \"a\" 1}", 2, 7},  // a carriage return is a byte of its line
      {"[1,\n\n 2,]", 3, 4},
      {"\"at line 9 column 9\" x", 1, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<nlohmann::json> value = parse_json_value(c.text);
    ASSERT_FALSE(value.ok());
    ASSERT_TRUE(value.error().position().has_value());
    EXPECT_EQ(*value.error().position(), (TextPosition{c.line, c.column}));
    EXPECT_TRUE(value.error().text().ends_with(" at line " + std::to_string(c.line) + " column " +
                                               std::to_string(c.column)))
        << value.error().text();
  }

  // A refusal of the record reader and one of a described value carry it the same way.
  JsonReader record("{\n \"a\": \" at line 7 column 7\"}");
  ASSERT_TRUE(record.begin_object().ok());
  ASSERT_TRUE(record.next_member().ok());
  const Error wrong_type = record.invalid_type("u64");
  EXPECT_EQ(wrong_type.text(),
            "invalid type: string \" at line 7 column 7\", expected u64 at line 2 column 28");
  EXPECT_EQ(wrong_type.position(), (TextPosition{2, 28}));
  EXPECT_EQ(Error("no place").position(), std::nullopt);
}

TEST(JsonReaderTest, FoundValuesAreDescribed) {
  const std::pair<std::string, std::string> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"7", "integer `7`"},
      {"-7", "integer `-7`"},
      {"10.0", "floating point `10.0`"},
      {"1.5", "floating point `1.5`"},
      {"\"a\\\"b\"", "string \"a\\\"b\""},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [text, found] : cases) {
    JsonReader reader(text);
    EXPECT_EQ(reader.invalid_type("x").text().substr(0, 14 + found.size()),
              "invalid type: " + found)
        << text;
  }
}

// Numbers read as written come back in their own spelling, however nlohmann::json would have
// rounded or respelled them, and a second read gives the same document.
TEST(JsonReaderTest, NumbersReadAsWrittenKeepTheirSpelling) {
  const std::string text =
      R"({"big":12345678901234567890123,"below":-9223372036854775809,"zero":-0,)"
      R"("exp":1e2,"upper":1E+2,"trailing":1.50,"tiny":2.5e-400,"plain":[7,-7,0.1]})";
  const Result<nlohmann::json> read = parse_json_value(text, JsonNumberForm::as_written);
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ(json_number_text((*read)["exp"]).value_or(""), "1e2");
  EXPECT_FALSE(json_number_text(nlohmann::json("1e2")));  // a string is never a kept number
  const std::string compact = write_json_as_read(*read, JsonStyle::compact);
  EXPECT_EQ(compact,
            R"({"below":-9223372036854775809,"big":12345678901234567890123,"exp":1e2,)"
            R"("plain":[7,-7,0.1],"tiny":2.5e-400,"trailing":1.50,"upper":1E+2,"zero":-0})");
  const Result<nlohmann::json> again = parse_json_value(compact, JsonNumberForm::as_written);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *read);
  EXPECT_EQ(write_json_as_read(*again, JsonStyle::pretty),
            write_json_as_read(*read, JsonStyle::pretty));
  // Read as values, the same text still gives nlohmann::json's numbers.
  EXPECT_EQ((*parse_json_value(text))["exp"], 100.0);
  // Refused numbers stay refused whatever the form.
  EXPECT_EQ(parse_json_value("[1e999]", JsonNumberForm::as_written).error().text(),
            "number out of range at line 1 column 7");
}

// Without numbers kept as written, the writer gives exactly what nlohmann::json's dump gives.
TEST(JsonWriterTest, AsReadMatchesTheLibrarysOwnLayout) {
  const nlohmann::json values[] = {
      nlohmann::json::parse(R"({"z":{"e":{},"a":[],"l":[1,[2,{"k":null}],"x"]},"b":true,)"
                            R"("n":-5,"f":2.5,"u":18446744073709551615,"s":"t\t\"q\"/é"})"),
      nlohmann::json("\x1f\xff"),
      nlohmann::json::object(),
      nlohmann::json::array(),
      nlohmann::json(3),
  };
  for (const nlohmann::json& value : values) {
    SCOPED_TRACE(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    for (const auto& [style, indent] : {std::pair{JsonStyle::compact, -1}, {JsonStyle::pretty, 2}})
      EXPECT_EQ(write_json_as_read(value, style),
                value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

TEST(JsonWriterTest, CompactAndPrettyKeepFieldOrder) {
  nlohmann::ordered_json value;
  value["z"] = "tab\tquote\"slash/é";
  value["a"] = nlohmann::ordered_json::array();
  value["m"] = {{"k", 1}};
  EXPECT_EQ(write_json(value, JsonStyle::compact),
            "{\"z\":\"tab\\tquote\\\"slash/é\",\"a\":[],\"m\":{\"k\":1}}");
  EXPECT_EQ(
      write_json(value, JsonStyle::pretty),
      "{\n  \"z\": \"tab\\tquote\\\"slash/é\",\n  \"a\": [],\n  \"m\": {\n    \"k\": 1\n  }\n}");
  EXPECT_EQ(write_json(nlohmann::ordered_json("\x1f\xff"), JsonStyle::compact),
            "\"\\u001f\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace rovendal
