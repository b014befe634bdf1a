#include "DocumentBuilder.h"

#include "TestSupport.h"
#include "platform/core/FileSystem.h"

namespace testing_support {

std::string RunXml(const std::string& text, const std::string& runProperties, bool preserveSpace) {
    std::string xml = "<w:r>";
    if (!runProperties.empty()) xml += "<w:rPr>" + runProperties + "</w:rPr>";
    xml += preserveSpace ? "<w:t xml:space=\"preserve\">" : "<w:t>";
    return xml + text + "</w:t></w:r>";
}

std::string ParagraphXml(const std::string& content, const std::string& attrs, const std::string& paragraphProperties) {
    std::string xml = "<w:p" + attrs + ">";
    if (!paragraphProperties.empty()) xml += "<w:pPr>" + paragraphProperties + "</w:pPr>";
    return xml + content + "</w:p>";
}

std::string NumberingProperties() {
    return "<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
}

std::string TableXml(const std::vector<RowXml>& rows, const std::string& rowAttrs) {
    std::string xml = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
    for (const RowXml& row : rows) {
        xml += "<w:tr" + rowAttrs + ">";
        for (const CellXml& cell : row) xml += "<w:tc><w:tcPr><w:tcW w:w=\"4788\" w:type=\"dxa\"/></w:tcPr>" + cell + "</w:tc>";
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

std::string DocumentXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           body +
           "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";
}

CString WriteDocumentXml(const CString& folder, const std::string& bytes) {
    CreateDirectoryW(folder + L"word", nullptr);
    CString path = folder + L"word/document.xml";
    WriteFileBytes(path, bytes);
    return path;
}

}  // namespace testing_support
