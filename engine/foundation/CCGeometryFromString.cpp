// Text forms of geometry from property lists: "{x,y}", "{w,h}", "{{x,y},{w,h}}".
#include "engine/foundation/CCGeometry.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace stage2d {

namespace {

// The fields between separators; empty fields count, so n separators give n + 1 fields.
void split(const std::string& src, const char* token, std::vector<std::string>& vect)
{
    // Fields are appended to vect without clearing it. "1,,2" gives "1", "" and "2"; text without
    // a separator gives itself as the one field.
    const std::string separator(token);
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type found = src.find(separator, start);
        if (found == std::string::npos) {
            vect.push_back(src.substr(start));
            return;
        }
        vect.push_back(src.substr(start, found - start));
        start = found + separator.size();
    }
}

// Accepts "{a,b}" (text around the first pair of braces is ignored) and gives the two non-empty fields.
bool splitWithForm(const char* pStr, std::vector<std::string>& strs)
{
    if (!pStr)
        return false;
    const std::string content(pStr);
    if (content.empty())
        return false;

    // Both searches take the first match, so "}{1,2}" fails: its first closing brace stands before
    // the opening one.
    std::string::size_type posLeft = content.find('{');
    std::string::size_type posRight = content.find('}');
    if (posLeft == std::string::npos || posRight == std::string::npos || posLeft > posRight)
        return false;

    const std::string pointStr = content.substr(posLeft + 1, posRight - posLeft - 1);
    if (pointStr.empty())
        return false;
    // Only an opening brace can turn up here, as the text ends at the first closing one. "{{1,2}"
    // leaves "{1,2" and is refused.
    if (pointStr.find('{') != std::string::npos || pointStr.find('}') != std::string::npos)
        return false;

    split(pointStr, ",", strs);
    // The size test counts everything in strs, so callers pass an empty vector. "{1,2,3}" gives
    // three fields and "{1,}" an empty second one; both are refused.
    if (strs.size() != 2 || strs[0].empty() || strs[1].empty()) {
        strs.clear();
        return false;
    }
    return true;
}

// atof skips leading spaces, stops at the first character that does not fit and gives 0 when there
// is no number, so "{a,5}" is accepted as 0 and 5.
float number(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

}  // namespace

CCPoint CCPointFromString(const char* pszContent)
{
    std::vector<std::string> strs;
    if (!splitWithForm(pszContent, strs))
        return CCPointZero;
    return CCPoint(number(strs[0]), number(strs[1]));
}

CCSize CCSizeFromString(const char* pszContent)
{
    std::vector<std::string> strs;
    if (!splitWithForm(pszContent, strs))
        return CCSizeZero;
    return CCSize(number(strs[0]), number(strs[1]));
}

CCRect CCRectFromString(const char* pszContent)
{
    if (!pszContent)
        return CCRectZero;
    const std::string content(pszContent);

    // The outer braces: the first '{' and the third '}'.
    std::string::size_type posLeft = content.find('{');
    std::string::size_type posRight = content.find('}');
    // In "{{1,2},{3,4}}" the closing braces stand at 5, 11 and 12. Two more searches reach 12, and
    // the text between the outer braces is "{1,2},{3,4}".
    for (int i = 1; i < 3 && posRight != std::string::npos; ++i)
        posRight = content.find('}', posRight + 1);
    if (posLeft == std::string::npos || posRight == std::string::npos || posRight < posLeft)
        return CCRectZero;

    const std::string inner = content.substr(posLeft + 1, posRight - posLeft - 1);
    std::string::size_type pointEnd = inner.find('}');
    if (pointEnd == std::string::npos)
        return CCRectZero;
    // The search starts at the point's closing brace because the point has a comma of its own. In
    // "{1,2},{3,4}" the brace is at 4 and the comma at 5, which splits the text into "{1,2}" and
    // "{3,4}".
    std::string::size_type comma = inner.find(',', pointEnd);
    if (comma == std::string::npos)
        return CCRectZero;

    const std::string pointStr = inner.substr(0, comma);
    const std::string sizeStr = inner.substr(comma + 1);
    std::vector<std::string> pointFields, sizeFields;
    if (!splitWithForm(pointStr.c_str(), pointFields) || !splitWithForm(sizeStr.c_str(), sizeFields))
        return CCRectZero;
    return CCRect(number(pointFields[0]), number(pointFields[1]), number(sizeFields[0]), number(sizeFields[1]));
}

}  // namespace stage2d
