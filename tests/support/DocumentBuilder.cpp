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

std::string PictureRunXml(const std::string& relationshipId) {
    return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"914400\" "
           "cy=\"914400\"/><wp:docPr id=\"1\" name=\"Picture 1\"/><a:graphic "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"0\" "
           "name=\"image1.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + relationshipId +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
           "cx=\"914400\" cy=\"914400\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
           "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

}  // namespace testing_support
