/*
 * String builders for word/document.xml fixtures that nest into one another. RunXml goes inside
 * ParagraphXml. Paragraphs, and runs from TextBoxRunXml or PictureRunXml, go inside TableXml cells
 * or a body, and DocumentXml wraps a body into the whole part. None of them escapes text, so
 * callers pass content that is already valid XML. WithMainPrefix rewrites the w: prefix of a
 * finished part, and WriteDocumentXml puts the bytes where a package folder holds its main part.
 */
#include "DocumentBuilder.h"

#include <utility>

#include "TestSupport.h"
#include "platform/core/FileSystem.h"

namespace testing_support {

// preserveSpace adds xml:space="preserve" so that leading or trailing spaces in text are kept.
std::string RunXml(const std::string& text, const std::string& runProperties, bool preserveSpace) {
    std::string xml = "<w:r>";
    if (!runProperties.empty()) xml += "<w:rPr>" + runProperties + "</w:rPr>";
    xml += preserveSpace ? "<w:t xml:space=\"preserve\">" : "<w:t>";
    return xml + text + "</w:t></w:r>";
}

// attrs is pasted right after <w:p, so when not empty it must begin with a space.
std::string ParagraphXml(const std::string& content, const std::string& attrs, const std::string& paragraphProperties) {
    std::string xml = "<w:p" + attrs + ">";
    if (!paragraphProperties.empty()) xml += "<w:pPr>" + paragraphProperties + "</w:pPr>";
    return xml + content + "</w:p>";
}

// content is written twice, in the DrawingML shape and again in the VML fallback. A reader taking
// either branch sees it, and the words of content occur twice in the raw part.
std::string TextBoxRunXml(const std::string& content) {
    return "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor distT=\"0\" distB=\"0\" "
           "distL=\"114300\" distR=\"114300\" simplePos=\"0\" relativeHeight=\"251659264\" behindDoc=\"0\" "
           "locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH "
           "relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV "
           "relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx=\"2743200\" "
           "cy=\"1371600\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapSquare wrapText=\"bothSides\"/>"
           "<wp:docPr id=\"1\" name=\"Text Box 1\"/><wp:cNvGraphicFramePr/><a:graphic "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
           "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp><wps:cNvSpPr txBox=\"1\"/>"
           "<wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2743200\" cy=\"1371600\"/></a:xfrm><a:prstGeom "
           "prst=\"rect\"><a:avLst/></a:prstGeom><a:ln w=\"6350\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
           "</a:ln></wps:spPr><wps:txbx><w:txbxContent>" +
           content +
           "</w:txbxContent></wps:txbx><wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"91440\" "
           "tIns=\"45720\" rIns=\"91440\" bIns=\"45720\" anchor=\"t\" anchorCtr=\"0\"><a:noAutofit/></wps:bodyPr>"
           "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shapetype "
           "id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"><v:stroke "
           "joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype><v:shape "
           "id=\"Text Box 1\" o:spid=\"_x0000_s1026\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:0;"
           "margin-top:0;width:216pt;height:108pt;z-index:251659264\" strokeweight=\".5pt\"><v:textbox><w:txbxContent>" +
           content + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

// Only the start tag: the caller appends <w:body>, the body and the closing tags, since
// DocumentXml declares just w and r.
std::string DrawingRoot() {
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
           "xmlns:o=\"urn:schemas-microsoft-com:office:office\">";
}

// Style ListParagraph with level 0 of numId 1; the numId points at a list that the package's
// numbering part must define.
std::string NumberingProperties() {
    return "<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
}

// Every cell gets a fixed 4788-twip width and its content exactly as given; no paragraph is added,
// so each cell's content must supply one. rowAttrs is pasted after <w:tr, so it must begin with a
// space when not empty.
std::string TableXml(const std::vector<RowXml>& rows, const std::string& rowAttrs) {
    std::string xml = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
    for (const RowXml& row : rows) {
        xml += "<w:tr" + rowAttrs + ">";
        for (const CellXml& cell : row) xml += "<w:tc><w:tcPr><w:tcW w:w=\"4788\" w:type=\"dxa\"/></w:tcPr>" + cell + "</w:tc>";
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

// Applies four replacements in turn over the whole text: element starts, element ends,
// space-preceded attributes, and the namespace declaration. Each search resumes past the inserted
// text, so nothing is rescanned. With prefix ns0, <w:p w:rsidR= becomes <ns0:p ns0:rsidR=; with an
// empty prefix it becomes <p rsidR=.
std::string WithMainPrefix(const std::string& xml, const std::string& prefix) {
    const std::string element = prefix.empty() ? "" : prefix + ":";
    const std::pair<std::string, std::string> replacements[] = {
        {"<w:", "<" + element}, {"</w:", "</" + element}, {" w:", " " + element},
        {"xmlns:w=", prefix.empty() ? "xmlns=" : "xmlns:" + prefix + "="}};
    std::string out = xml;
    for (const auto& [from, to] : replacements) {
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    }
    return out;
}

// sectPr sets a page of 12240 by 15840 twips (8.5 by 11 inches); body goes in unchanged before it.
std::string DocumentXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           body +
           "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";
}

// folder must end with a separator, since names are appended directly; an existing word folder
// does not stop the write.
CString WriteDocumentXml(const CString& folder, const std::string& bytes) {
    CreateDirectoryW(folder + L"word", nullptr);
    CString path = folder + L"word/document.xml";
    WriteFileBytes(path, bytes);
    return path;
}

// Both extents are 914400 EMU. r:embed takes relationshipId, which the document part's
// relationships must map to an image.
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
