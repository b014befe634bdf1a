#include "CostlyDocuments.h"

namespace testing_support {

std::string MarkerEveryFiveBytes(std::size_t length) {
    std::string xml;
    xml.reserve(length);
    while (xml.size() < length) xml += "<w:p>";
    return xml;
}

std::string EmptyRows(std::size_t length) {
    std::string xml = "<w:document><w:body><w:tbl>";
    while (xml.size() < length) xml += "<w:tr>";
    return xml + "</w:tr></w:tbl></w:body></w:document>";
}

std::string EscapedText(std::size_t length) {
    std::string xml = "<w:document><w:body><w:p><w:r><w:t>";
    xml.append(length, '<');
    return xml + "</w:t></w:r></w:p></w:body></w:document>";
}

}  // namespace testing_support
