/*
 * Lower-cases UTF-8 text with ICU. The text is converted to UTF-16, lower-cased, then converted
 * back, and each step is sized by a preflight call with a null buffer. When any ICU step fails,
 * the input comes back as utf8_lossy repaired it, not lower-cased.
 */
#include "base/unicode.h"

#include <unicode/ustring.h>

#include <vector>

#include "base/utf8.h"

namespace rovendal {

std::string to_lower_unicode(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  UErrorCode status = U_ZERO_ERROR;
  int32_t utf16_length = 0;
  // A preflight reports the needed length with a buffer-overflow status, so the status is reset
  // before the real call; the extra unit leaves room for the terminator.
  u_strFromUTF8(nullptr, 0, &utf16_length, valid.data(), static_cast<int32_t>(valid.size()),
                &status);
  std::vector<UChar> utf16(static_cast<std::size_t>(utf16_length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length, valid.data(),
                static_cast<int32_t>(valid.size()), &status);
  if (U_FAILURE(status))
    return valid;

  // Lower-casing can grow the text (U+0130 becomes two code units); ask for the size first.
  status = U_ZERO_ERROR;
  const int32_t lower_length = u_strToLower(nullptr, 0, utf16.data(), utf16_length, "", &status);
  std::vector<UChar> lower(static_cast<std::size_t>(lower_length) + 1);
  status = U_ZERO_ERROR;
  u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(), utf16_length, "",
               &status);
  if (U_FAILURE(status))
    return valid;

  int32_t utf8_length = 0;
  status = U_ZERO_ERROR;
  // The same preflight, this time for the UTF-8 size of the lower-cased text.
  u_strToUTF8(nullptr, 0, &utf8_length, lower.data(), lower_length, &status);
  std::string result(static_cast<std::size_t>(utf8_length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(result.data(), utf8_length + 1, &utf8_length, lower.data(), lower_length, &status);
  if (U_FAILURE(status))
    return valid;
  return result;
}

}  // namespace rovendal
