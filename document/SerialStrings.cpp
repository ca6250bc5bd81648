// The two text formats in which a text layer's drawing format and a layer's filter list travel inside events.
// Numbers are written and read in the "C" format whatever the process locale (GTK sets the user's locale, in
// which the decimal separator may be a comma). A string that does not match is refused, never trusted.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/Database.h"

namespace {

// Longest filter name and text value a stored filter list may carry.
constexpr size_t kMaxFilterName = 2047;
constexpr size_t kMaxTextValue = sizeof(VARIABLE_VALUE) - 1;

void AppendInt(std::string& out, const char* key, long long value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out += key;
  out += '=';
  out.append(buffer, result.ptr);
  out += ' ';
}

// Six decimals, as "%f" gives them in the "C" locale.
void AppendFloat(std::string& out, const char* key, float value) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
  out += key;
  out += '=';
  if (result.ec == std::errc()) out.append(buffer, result.ptr);
  out += ' ';
}

// A filter value: six decimals, as before, whenever they read back as the same float (so a stored list is
// written again byte for byte); otherwise the shortest form that does (4e-07, 1.00000012), since six decimals
// would turn small values into 0 and move others.
void AppendExactFloat(std::string& out, const char* key, float value) {
  auto readsBack = [value](const char* first, const char* last) {
    double parsed = 0;
    auto result = std::from_chars(first, last, parsed);
    return result.ec == std::errc() && result.ptr == last && static_cast<float>(parsed) == value;
  };
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
  if (std::isfinite(value) && result.ec == std::errc() && !readsBack(buffer, result.ptr)) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Read as a double and then narrowed, the float's shortest form may in rare cases land one float away; the
    // double's own shortest form never does.
    if (result.ec == std::errc() && !readsBack(buffer, result.ptr))
      result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
  }
  out += key;
  out += '=';
  if (result.ec == std::errc()) out.append(buffer, result.ptr);
  out += ' ';
}

bool HasSpace(const char* text) {
  for (; *text; ++text) {
    if (std::isspace(static_cast<unsigned char>(*text))) return true;
  }
  return false;
}

std::vector<std::string> SplitTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) tokens.emplace_back(text, start, i - start);
  }
  return tokens;
}

// The value after the first "="; the key is not compared (fields are matched by position).
bool TokenValue(const std::string& token, std::string* value) {
  size_t eq = token.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *value = token.substr(eq + 1);
  return true;
}

// The whole value of the token as a number of type T; *out is left as it was when it is not one.
template <typename T>
bool ParseNumber(const std::string& token, T* out) {
  std::string value;
  if (!TokenValue(token, &value) || value.empty()) return false;
  T parsed = 0;
  auto result = std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (result.ec != std::errc() || result.ptr != value.data() + value.size()) return false;
  *out = parsed;
  return true;
}

// A float parameter's token: 1 with its number in *out; 0 for a number that is not finite or that no double
// holds ("nan", "inf", "1e999"); -1 for a token that is no number at all.
int ParseFiniteValue(const std::string& token, double* out) {
  std::string value;
  if (!TokenValue(token, &value) || value.empty()) return -1;
  double parsed = 0;
  auto result = std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (result.ptr != value.data() + value.size()) return -1;
  if (result.ec == std::errc::result_out_of_range) return 0;
  if (result.ec != std::errc()) return -1;
  if (!std::isfinite(parsed)) return 0;
  *out = parsed;
  return 1;
}

bool ParseInt(const std::string& token, int* out) { return ParseNumber(token, out); }

bool ParseFloat(const std::string& token, float* out) { return ParseNumber(token, out); }

// A packed colour: the same 32 bits whether it was written signed or unsigned.
bool ParseBits32(const std::string& token, uint32_t* out) {
  long long parsed = 0;
  if (!ParseNumber(token, &parsed)) return false;
  if (parsed < INT32_MIN || parsed > static_cast<long long>(UINT32_MAX)) return false;
  *out = static_cast<uint32_t>(parsed);
  return true;
}

}  // namespace

std::string CDatabase::SerialStringDrawingTextFormat(const DRAWING_TEXT_FORMAT* f) {
  std::string out;
  if (!f) return out;
  AppendInt(out, "FontColor", f->FontColor);
  AppendInt(out, "EdgeColor", f->EdgeColor);
  AppendInt(out, "TxtMode", f->TxtMode);
  AppendFloat(out, "Spacing", f->Spacing);
  AppendFloat(out, "BPx0", f->BPx0);
  AppendFloat(out, "BPy0", f->BPy0);
  AppendFloat(out, "BPx1", f->BPx1);
  AppendFloat(out, "BPy1", f->BPy1);
  AppendFloat(out, "BPx2", f->BPx2);
  AppendFloat(out, "BPy2", f->BPy2);
  AppendFloat(out, "BPx3", f->BPx3);
  AppendFloat(out, "BPy3", f->BPy3);
  AppendInt(out, "bEdge", f->bEdge);
  AppendInt(out, "bEFilled", f->bEFilled);
  AppendFloat(out, "EScale", f->EScale);
  AppendFloat(out, "EWidth", f->EWidth);
  AppendInt(out, "Align", f->Align);
  AppendInt(out, "LineW", f->LineW);
  AppendFloat(out, "LineS", f->LineS);
  AppendInt(out, "TextStyleIndex", f->TextStyleIndex);
  out.pop_back();  // no blank after the last token
  return out;
}

int CDatabase::DecodeStringToDrawingTextFormat(const std::string& text, DRAWING_TEXT_FORMAT* format) {
  if (!format) return -1;
  std::vector<std::string> tokens = SplitTokens(text);
  // A string from an older writer may end early: the fields it lacks keep their values.
  if (tokens.empty() || tokens.size() > 20) return -1;
  DRAWING_TEXT_FORMAT f = *format;
  enum Kind { U, I, F };
  struct Field {
    Kind kind;
    void* target;
  };
  const Field fields[20] = {{U, &f.FontColor}, {U, &f.EdgeColor}, {I, &f.TxtMode}, {F, &f.Spacing},
                            {F, &f.BPx0},      {F, &f.BPy0},      {F, &f.BPx1},    {F, &f.BPy1},
                            {F, &f.BPx2},      {F, &f.BPy2},      {F, &f.BPx3},    {F, &f.BPy3},
                            {I, &f.bEdge},     {I, &f.bEFilled},  {F, &f.EScale},  {F, &f.EWidth},
                            {I, &f.Align},     {I, &f.LineW},     {F, &f.LineS},   {I, &f.TextStyleIndex}};
  for (size_t i = 0; i < tokens.size(); ++i) {
    bool ok = false;
    switch (fields[i].kind) {
      case U: {
        uint32_t bits = 0;
        ok = ParseBits32(tokens[i], &bits);
        if (ok) *static_cast<unsigned int*>(fields[i].target) = bits;
        break;
      }
      case I:
        ok = ParseInt(tokens[i], static_cast<int*>(fields[i].target));
        break;
      case F:
        ok = ParseFloat(tokens[i], static_cast<float*>(fields[i].target));
        break;
    }
    if (!ok) return -1;
  }
  *format = f;
  return 0;
}

std::string CDatabase::SerialStringAlgorithms(const std::vector<_structAlgorithmItem>& items) {
  std::string out;
  AppendInt(out, "FiltersCount", static_cast<long long>(items.size()));
  for (const _structAlgorithmItem& item : items) {
    if (item.strName.empty() || HasSpace(item.strName.c_str()) || item.strName.size() > kMaxFilterName) return {};
    AppendInt(out, "nAlgorithm", item.nAlgorithm);
    out += "Name=" + item.strName + " ";
    AppendInt(out, "Type", item.nFilterType);
    AppendInt(out, "ParamsCount", static_cast<long long>(item.vectorParam.size()));
    for (const UNI_VARIABLE& param : item.vectorParam) {
      char name[sizeof param.szName + 1];
      std::memcpy(name, param.szName, sizeof param.szName);
      name[sizeof param.szName] = '\0';
      if (!name[0] || HasSpace(name) || std::strchr(name, '=')) return {};
      AppendInt(out, "ParaType", param.nType);
      switch (param.nType) {
        case QV_PARAM_INT:
          AppendInt(out, name, param.value.nValue);
          break;
        case QV_PARAM_FLOAT:
          AppendExactFloat(out, name, param.value.fValue);
          break;
        case QV_PARAM_TEXT:
        case QV_PARAM_TEXT2: {
          std::string value(param.value.szValue, strnlen(param.value.szValue, sizeof param.value.szValue));
          if (value.size() > kMaxTextValue || HasSpace(value.c_str())) return {};
          out += std::string(name) + "=" + value + " ";
          break;
        }
        case QV_PARAM_COLOR4:
        case QV_PARAM_COLOR3:
          AppendInt(out, name, static_cast<uint32_t>(param.value.nValue));
          break;
        case QV_PARAM_UNSTORABLE:
          return {};
        default:
          AppendInt(out, "ParaType", param.nType);  // no value is stored for these types
          break;
      }
    }
  }
  return out;
}

int CDatabase::DecodeStringToAlgorithms(const std::string& text, std::vector<_structAlgorithmItem>& items) {
  const CImageFilterInfo* catalogue = CImageFilterInfo::GetImageFilterInfoInstance();
  std::vector<std::string> tokens = SplitTokens(text);
  if (tokens.empty()) return -1;
  uint32_t count = 0;
  if (!ParseBits32(tokens[0], &count)) return -1;
  if (static_cast<int32_t>(count) < 1) return 0;
  size_t next = 1;
  auto take = [&](std::string* token) {
    if (next >= tokens.size()) return false;
    *token = tokens[next++];
    return true;
  };
  std::vector<_structAlgorithmItem> decoded;
  bool refused = false;
  for (uint32_t n = 0; n < count; ++n) {
    // Each filter needs four tokens; a count beyond what the string holds is refused before any work.
    if (tokens.size() - next < 4) return -1;
    std::string token, name;
    int algorithm = 0, type = 0, paramCount = 0;
    if (!take(&token) || !ParseInt(token, &algorithm)) return -1;
    if (!take(&token) || !TokenValue(token, &name) || name.size() > kMaxFilterName) return -1;
    if (!take(&token) || !ParseInt(token, &type)) return -1;
    if (!take(&token) || !ParseInt(token, &paramCount)) return -1;
    int row = -1;
    if (catalogue->GetAlgorithmFromName(name, row) != algorithm || row < 0) return -1;
    const _structAlgorithmItem& entry = catalogue->GetRow(row);
    const int allParams = static_cast<int>(entry.vectorParam.size());
    // Lists carry either every parameter or every one but the last: the count is checked against both.
    if (paramCount != allParams && paramCount != catalogue->GetParamCount(row)) return -1;
    _structAlgorithmItem item;
    item.nAlgorithm = algorithm;
    item.strName = name;
    item.nFilterType = type;
    item.vectorParam = entry.vectorParam;
    for (int k = 0; k < paramCount; ++k) {
      UNI_VARIABLE& param = item.vectorParam[static_cast<size_t>(k)];
      int paramType = 0;
      if (!take(&token) || !ParseInt(token, &paramType) || paramType != param.nType) return -1;
      if (!take(&token)) return -1;
      switch (paramType) {
        case QV_PARAM_INT:
        case QV_PARAM_COLOR4:
        case QV_PARAM_COLOR3: {
          uint32_t bits = 0;
          if (!ParseBits32(token, &bits)) return -1;
          param.value.nValue = static_cast<int>(bits);
          break;
        }
        case QV_PARAM_FLOAT: {
          // A stored document is outside input: a value that is no finite number keeps the catalogue's, the
          // others are held to the range the filter declares (opacity to 0..1).
          double value = 0;
          const int parsed = ParseFiniteValue(token, &value);
          if (parsed < 0) return -1;
          if (parsed == 0) {
            refused = true;
            break;
          }
          param.value.fValue = HoldToDeclaredRange(param, value);
          break;
        }
        case QV_PARAM_TEXT:
        case QV_PARAM_TEXT2: {
          std::string value;
          if (!TokenValue(token, &value) || value.size() > kMaxTextValue) return -1;
          std::memset(param.value.szValue, 0, sizeof param.value.szValue);
          std::memcpy(param.value.szValue, value.data(), value.size());
          break;
        }
        case QV_PARAM_UNSTORABLE:
          return -1;
        default:
          break;  // the token is consumed, the catalogue's value stays
      }
    }
    decoded.push_back(std::move(item));
  }
  if (refused) std::fprintf(stderr, "document: a filter list holds values that are not numbers; defaults used\n");
  items.insert(items.end(), decoded.begin(), decoded.end());
  return 0;
}
