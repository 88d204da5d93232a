/*
 * Converts whiteboard numbers to and from text, replacing unusable input with a default or the
 * nearest limit instead of reporting an error.
 */
#include "whiteboard/WhiteboardNumbers.h"

#include "core/TextConversions.h"
#include "whiteboard/WhiteboardGeometry.h"

#include <algorithm>
#include <locale>
#include <sstream>

int ReadWhiteboardInt(const std::string& text)
{
    return SaturateToInt(StrToLong(text, 0));
}

int ReadWhiteboardLineWidth(const std::string& text)
{
    // Only the upper end is limited: "50" gives 20, while "-3" stays -3.
    return std::min(ReadWhiteboardInt(text), WhiteboardMaxLineWidth);
}

double ReadWhiteboardRatio(const std::string& text)
{
    // A peer whose locale puts a comma for the point may have written one.
    std::string number = text;
    std::replace(number.begin(), number.end(), ',', '.');
    std::istringstream in(number);
    in.imbue(std::locale::classic());
    double ratio = 0;
    in >> ratio;
    // Trailing blanks are accepted, but "1.5x" leaves text unread and gives 1.0.
    if (in.fail() || !(in >> std::ws).eof())
        return 1.0;
    return ratio >= 0.01 && ratio <= 10.0 ? ratio : 1.0;
}

std::string WriteWhiteboardRatio(double ratio)
{
    // FormatFloat follows the program's locale.
    std::string text = FormatFloat(ratio, 10);
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

int NegateSaturated(int value)
{
    // Widened before negating, since 2147483648 does not fit in an int.
    return SaturateToInt(-static_cast<std::int64_t>(value));
}
