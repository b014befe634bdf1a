/*
 * Builds small crafted packages, each a named map of parts together with the texts a salvage of it
 * must show and those it must not. Helpers in the anonymous namespace assemble the XML: Document
 * wraps a body in a root and a section, Table and the run helpers build body content, and Package
 * adds content types, package and document relationships and a styles part around a document.
 * CraftedPackages then cuts, overwrites or leaves out bytes of those parts to model each kind of
 * damage. PackageBytes deflates a package's parts into zip bytes, and SourceTreePath with
 * CopyTemplateParts finds and copies the template parts kept in the source tree.
 */
#include "CraftedPackages.h"

#include <climits>
#include <unistd.h>

#include "DamagedDocx.h"
#include "DocumentBuilder.h"
#include "PackageBuilder.h"
#include "TestSupport.h"
#include "platform/core/TextConversion.h"

namespace testing_support {
namespace {
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The strict-format namespaces, used only by the strict package, whose parts are built without
// Package.
const std::string kStrictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";
const std::string kStrictR = "http://purl.oclc.org/ooxml/officeDocument/relationships";
const std::string kStrictRelType = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
// Completed by each content type override: "styles+xml" gives the styles part's type.
const std::string kWordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// The root of a document written by a current word processor.
const std::string kModernRoot =
    "<w:document xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:r=\"" + kR + "\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" xmlns:w=\"" + kW + "\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
    "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" "
    "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "mc:Ignorable=\"w14 w15 wp14\">";
// Declares only the w and r prefixes, enough for every plain package body.
const std::string kPlainRoot = "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR + "\">";
const std::string kSectionProperties =
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
    "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";

// Every document ends with a section; callers pass kHeadedSection to replace the plain one.
std::string Document(const std::string& root, const std::string& body, const std::string& section = kSectionProperties) {
    return kDeclaration + root + "<w:body>" + body + section + "</w:body></w:document>";
}

// The last section of a landscape page with a header and a footer, as relationships rId2 and rId3.
const std::string kHeadedSection =
    "<w:sectPr w:rsidR=\"00A1B2C3\"><w:headerReference w:type=\"default\" r:id=\"rId2\"/><w:footerReference "
    "w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/><w:pgMar "
    "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" "
    "w:gutter=\"0\"/><w:cols w:space=\"720\"/></w:sectPr>";

// element names the root, "hdr" or "ftr"; only w is declared, since the part references nothing.
std::string HeaderPart(const std::string& element, const std::string& text) {
    return kDeclaration + "<w:" + element + " xmlns:w=\"" + kW + "\"><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:" +
           element + ">";
}

std::string Run(const std::string& text) { return RunXml(text, "", true); }
std::string TextPara(const std::string& text) { return ParagraphXml(Run(text)); }

// Each cell gets a fixed-width cell property, then its content as given, so a cell must already
// hold a paragraph; passing another Table string as content nests a table.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
    std::string xml = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
    for (const auto& row : rows) {
        xml += "<w:tr w:rsidR=\"00A1B2C3\">";
        for (const std::string& cell : row) xml += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + cell + "</w:tc>";
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

struct Relationship {
    std::string id, type, target;
};
// Relationships are written in the order given.
std::string Relationships(const std::vector<Relationship>& relationships) {
    std::string xml = kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Relationship& r : relationships) {
        xml += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" + r.target + "\"/>";
    }
    return xml + "</Relationships>";
}

// The document and styles overrides are always present; overrides adds more, such as
// {"/word/comments.xml", "comments+xml"}. Pictures need no override, since png has a default.
std::string ContentTypes(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::string xml = kDeclaration +
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                      "<Override PartName=\"/word/document.xml\" ContentType=\"" + kWordType + "document.main+xml\"/>"
                      "<Override PartName=\"/word/styles.xml\" ContentType=\"" + kWordType + "styles+xml\"/>";
    for (const auto& [part, type] : overrides) {
        xml += "<Override PartName=\"" + part + "\" ContentType=\"" + kWordType + type + "\"/>";
    }
    return xml + "</Types>";
}

std::string Styles(const std::string& ns = kW) {
    return kDeclaration + "<w:styles xmlns:w=\"" + ns + "\"><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/>"
           "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
           "<w:name w:val=\"Normal\"/></w:style></w:styles>";
}

// A package of the usual parts around document, with more parts and relationships of the document.
CraftedPackage Package(const char* name, const std::string& document, std::vector<Relationship> documentRelationships,
                       std::map<std::string, std::string> moreParts,
                       const std::vector<std::pair<std::string, std::string>>& overrides, std::vector<std::string> shown,
                       std::vector<std::string> notShown = {}) {
    // The styles relationship always takes rId1, so every caller numbers its own relationships
    // from rId2.
    documentRelationships.insert(documentRelationships.begin(), {"rId1", kRelType + "styles", "styles.xml"});
    // Aggregate order is name, parts, shown, notShown, then a last member left empty.
    CraftedPackage package{name, std::move(moreParts), std::move(shown), std::move(notShown), {}};
    package.parts.emplace("[Content_Types].xml", ContentTypes(overrides));
    package.parts.emplace("_rels/.rels", Relationships({{"rId1", kRelType + "officeDocument", "word/document.xml"}}));
    package.parts.emplace("word/_rels/document.xml.rels", Relationships(documentRelationships));
    package.parts.emplace("word/document.xml", document);
    package.parts.emplace("word/styles.xml", Styles());
    return package;
}

// The separator (id -1) and continuation separator (id 0) come first, and the note with text has
// id 1, the id the documents reference.
std::string Notes(const char* element, const char* note, const std::string& text) {
    const std::string e = element, n = note;
    return kDeclaration + "<w:" + e + " xmlns:w=\"" + kW + "\">" + "<w:" + n + " w:type=\"separator\" w:id=\"-1\"><w:p><w:r>"
           "<w:separator/></w:r></w:p></w:" + n + "><w:" + n + " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
           "<w:continuationSeparator/></w:r></w:p></w:" + n + "><w:" + n + " w:id=\"1\"><w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:" + n + "></w:" + e + ">";
}

// numId 1 maps to abstract numbering 0, one decimal level, the numId the numbered paragraphs use.
std::string Numbering() {
    return kDeclaration + "<w:numbering xmlns:w=\"" + kW + "\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
           "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/><w:lvlJc w:val=\"left\"/>"
           "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
           "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
}
}  // namespace

// Packages are returned in the order pushed below, which is the order the tests meet them.
std::vector<CraftedPackage> CraftedPackages() {
    std::vector<CraftedPackage> packages;
    const std::string modernParagraphs =
        ParagraphXml(Run("Modern paragraph"), " w14:paraId=\"1A2B3C4D\" w14:textId=\"77777777\" w:rsidR=\"00A1B2C3\"") +
        ParagraphXml("<w:r><w:rPr><w14:ligatures w14:val=\"standard\"/></w:rPr><w:t>Ligature run</w:t></w:r>",
                     " w:rsidR=\"00A1B2C3\" w14:paraId=\"2B3C4D5E\"") +
        ParagraphXml(Run("Shape follows") + "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t xml:space=\"preserve\"> boxed</w:t></w:r>"
                     "</mc:Choice><mc:Fallback><w:r><w:t xml:space=\"preserve\"> boxed</w:t></w:r></mc:Fallback></mc:AlternateContent>",
                     " w:rsidR=\"00A1B2C3\" w14:paraId=\"3C4D5E6F\"") +
        ParagraphXml("<w:pPr><w:rPr><w15:collapsed/></w:rPr></w:pPr>" + Run("Collapsed heading"), " w:rsidR=\"00A1B2C3\"");
    // Both the Choice and the Fallback hold " boxed", yet the expected text holds it once, after
    // "Shape follows".
    packages.push_back(Package("paragraphs with w14, w15 and mc markup", Document(kModernRoot, modernParagraphs), {}, {}, {},
                               {"Modern paragraph", "Ligature run", "Shape follows boxed", "Collapsed heading"}));

    packages.push_back(Package(
        "comments",
        Document(kPlainRoot, TextPara("Before the comment") +
                                 ParagraphXml("<w:commentRangeStart w:id=\"0\"/>" + Run("Commented words") +
                                              "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>")),
        {{"rId2", kRelType + "comments", "comments.xml"}},
        {{"word/comments.xml", kDeclaration + "<w:comments xmlns:w=\"" + kW + "\"><w:comment w:id=\"0\" w:author=\"A\" "
                               "w:initials=\"A\"><w:p><w:r><w:t>Remark</w:t></w:r></w:p></w:comment></w:comments>"}},
        {{"/word/comments.xml", "comments+xml"}}, {"Before the comment", "Commented words"}));

    packages.push_back(Package(
        "footnotes and endnotes",
        Document(kPlainRoot, ParagraphXml(Run("Footnoted words") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
                                 ParagraphXml(Run("Endnoted words") + "<w:r><w:endnoteReference w:id=\"1\"/></w:r>")),
        {{"rId2", kRelType + "footnotes", "footnotes.xml"}, {"rId3", kRelType + "endnotes", "endnotes.xml"}},
        {{"word/footnotes.xml", Notes("footnotes", "footnote", "Foot text")},
         {"word/endnotes.xml", Notes("endnotes", "endnote", "End text")}},
        {{"/word/footnotes.xml", "footnotes+xml"}, {"/word/endnotes.xml", "endnotes+xml"}},
        {"Footnoted words", "Endnoted words"}));

    packages.push_back(Package(
        "headers and footers",
        Document(kPlainRoot,
                 TextPara("Page body") +
                     ParagraphXml("<w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/><w:footerReference "
                                  "w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr>" +
                                  Run("Section end"))),
        {{"rId2", kRelType + "header", "header1.xml"}, {"rId3", kRelType + "footer", "footer1.xml"}},
        {{"word/header1.xml", kDeclaration + "<w:hdr xmlns:w=\"" + kW + "\"><w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>"},
         {"word/footer1.xml", kDeclaration + "<w:ftr xmlns:w=\"" + kW + "\"><w:p><w:r><w:t>Foot</w:t></w:r></w:p></w:ftr>"}},
        {{"/word/header1.xml", "header+xml"}, {"/word/footer1.xml", "footer+xml"}}, {"Page body", "Section end"}));

    // The picture relationship is rId2, since Package puts styles at rId1; no override is passed
    // because the png default covers the image.
    packages.push_back(Package("a picture", Document(kModernRoot, TextPara("Picture above") + ParagraphXml(PictureRunXml("rId2")) +
                                                                      TextPara("Picture below")),
                               {{"rId2", kRelType + "image", "media/image1.png"}},
                               {{"word/media/image1.png", SolidPng(8, 0, 128, 0)}}, {},
                               {"Picture above", "Picture below"}));

    const std::string numbered = "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
    packages.push_back(Package("numbering",
                               Document(kPlainRoot, ParagraphXml(numbered + Run("First item")) + ParagraphXml(numbered + Run("Second item"))),
                               {{"rId2", kRelType + "numbering", "numbering.xml"}}, {{"word/numbering.xml", Numbering()}},
                               {{"/word/numbering.xml", "numbering+xml"}}, {"First item", "Second item"}));

    packages.push_back(Package(
        "a nested table",
        Document(kPlainRoot,
                 Table({{TextPara("Outer before") + Table({{TextPara("Inner cell")}}) + TextPara("Outer after"),
                         TextPara("Outer second")}}) +
                     TextPara("After the table")),
        {}, {}, {}, {"Outer before", "Inner cell", "Outer after", "Outer second", "After the table"}));

    {
        // Built by hand so that both relationship parts use the strict type prefix and the styles
        // part the strict namespace; the content types stay those of ContentTypes.
        CraftedPackage strict{"a strict-format document", {}, {"Strict paragraph", "Strict cell"}, {}, {}};
        strict.parts["[Content_Types].xml"] = ContentTypes({});
        strict.parts["_rels/.rels"] = Relationships({{"rId1", kStrictRelType + "officeDocument", "word/document.xml"}});
        strict.parts["word/_rels/document.xml.rels"] = Relationships({{"rId1", kStrictRelType + "styles", "styles.xml"}});
        strict.parts["word/document.xml"] =
            Document("<w:document xmlns:w=\"" + kStrictW + "\" xmlns:r=\"" + kStrictR + "\" w:conformance=\"strict\">",
                     TextPara("Strict paragraph") + Table({{TextPara("Strict cell")}}));
        strict.parts["word/styles.xml"] = Styles(kStrictW);
        packages.push_back(std::move(strict));
    }

    {
        std::string cut = Document(kPlainRoot, TextPara("Before the cut") +
                                                   Table({{TextPara("Cut cell"), TextPara("Half written cell")}}));
        // The document ends just before "Half written", in the middle of the second cell's run,
        // with no closing tags after it.
        cut.resize(cut.find("Half written"));
        // The cut row's whole paragraph follows the table, whose rows were all cut.
        packages.push_back(Package("a document cut inside a table", cut, {}, {}, {}, {"Before the cut", "Cut cell"}, {"Half"}));
    }

    {
        // A table of three rows, cut or garbled in its third row and what follows.
        const std::string rows = Table({{TextPara("Row one A"), TextPara("Row one B")},
                                        {TextPara("Row two A"), TextPara("Row two B")},
                                        {TextPara("Row three A"), TextPara("Row three B")}});
        const std::string document = Document(kPlainRoot, TextPara("Intro") + rows + TextPara("After the table"));
        // Searching from "Row two B" finds the start tag of the third row.
        const std::size_t third = document.find("<w:tr", document.find("Row two B"));
        const std::vector<std::string> twoRows = {"Intro", "Row one A", "Row one B", "Row two A", "Row two B"};
        // Returns a copy of words with more appended, leaving twoRows unchanged for the next
        // package.
        auto with = [](std::vector<std::string> words, const std::vector<std::string>& more) {
            words.insert(words.end(), more.begin(), more.end());
            return words;
        };
        // Ends right after the second row's end tag.
        packages.push_back(Package("a table cut between rows", document.substr(0, third), {}, {}, {}, twoRows, {"three"}));
        // Adding 7, the length of "</w:tc>", keeps the third row's first cell whole.
        packages.push_back(Package("a table cut inside a row",
                                   document.substr(0, document.find("</w:tc>", third) + 7), {}, {}, {},
                                   with(twoRows, {"Row three A"}), {"three B"}));
        // Adding 3 keeps "thr" of "three A", so the cut falls inside the cell's text.
        packages.push_back(Package("a table cut inside a cell", document.substr(0, document.find("three A") + 3), {}, {},
                                   {}, twoRows, {"thr"}));
        std::string stretch = document;
        const std::size_t tail = stretch.find(TextPara("After the table"));
        // From 30 bytes into the third row up to the "After the table" paragraph, every byte is
        // overwritten with '\x1A', so the length stays the same while the table's end tags are
        // lost.
        stretch.replace(third + 30, tail - third - 30, std::string(tail - third - 30, '\x1A'));
        packages.push_back(Package("a damaged stretch inside a table, then a paragraph", stretch, {}, {}, {},
                                   with(twoRows, {"After the table"}), {"three"}));
        // Garbage inside the second row only: the rows around it and the table's end survive.
        std::string inside = Document(kPlainRoot, rows.substr(0, rows.find("Row two A")) + "Garbled\xFF\xFE</w:t>" +
                                                      rows.substr(rows.find("Row two A") + 9) + TextPara("After the table"));
        packages.push_back(Package("a damaged stretch inside a table whose end survives", inside, {}, {}, {},
                                   {"Row one A", "Row one B", "Row three A", "Row three B", "After the table"},
                                   {"Garbled", "two"}));
    }

    {
        // Damage inside the table's properties: its rows are kept under a bare table start.
        std::string table = Table({{TextPara("Headless A"), TextPara("Headless B")}});
        // Inserts three bytes, replacing none, before the first w:w="0", which is the table width
        // in its properties.
        table.replace(table.find("w:w=\"0\""), 0, "\xFF\xFE ");
        packages.push_back(Package("a garbled table head", Document(kPlainRoot, table + TextPara("After the table")), {},
                                   {}, {}, {"Headless A", "Headless B", "After the table"}));
    }

    {
        const std::string runs = ParagraphXml(Run("First run") + Run(" second run") + Run(" third run"));
        const std::string document = Document(kPlainRoot, TextPara("Whole paragraph") + runs);
        // Adding 2 keeps "th" of the third run's text.
        packages.push_back(Package("a paragraph cut inside a run", document.substr(0, document.find("third") + 2), {}, {},
                                   {}, {"Whole paragraph", "First run second run"}, {"third"}));
        // Cuts at the start tag of the third run, after the end of the second.
        packages.push_back(Package("a paragraph cut between runs",
                                   document.substr(0, document.find("<w:r>", document.find("second run"))), {}, {}, {},
                                   {"Whole paragraph", "First run second run"}, {"third"}));
    }

    {
        CraftedPackage shortStyles = Package("a styles part cut short",
                                             Document(kPlainRoot, TextPara("Styled words") + TextPara("More words")), {},
                                             {}, {}, {"Styled words", "More words"});
        std::string& styles = shortStyles.parts["word/styles.xml"];
        // Integer division: an odd length rounds down.
        styles.resize(styles.size() / 2);
        packages.push_back(std::move(shortStyles));
    }

    // The relationships name footnotes and comments parts that are not there, the header override
    // names a missing part, rId9 matches no relationship, and the endnote reference has none at
    // all.
    packages.push_back(Package(
        "references to parts the salvage lost",
        Document(kPlainRoot,
                 ParagraphXml(Run("Noted words") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:endnoteReference "
                              "w:id=\"1\"/></w:r><w:r><w:commentReference w:id=\"0\"/></w:r>") +
                     ParagraphXml("<w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/><w:footerReference "
                                  "w:type=\"default\" r:id=\"rId9\"/></w:sectPr></w:pPr>" + Run("Headed section"))),
        {{"rId2", kRelType + "header", "header1.xml"}, {"rId3", kRelType + "footnotes", "footnotes.xml"},
         {"rId4", kRelType + "comments", "comments.xml"}},
        {}, {{"/word/header1.xml", "header+xml"}}, {"Noted words", "Headed section"}));

    {
        std::string document = Document(kModernRoot, ParagraphXml(Run("Kept without its root"), " w14:paraId=\"1A2B3C4D\" w:rsidR=\"1\"") +
                                                         TextPara("Second kept"));
        // Damage across the root start tag: its namespace declarations are lost.
        document.replace(document.find("xmlns:o="), 300, std::string(300, '\x1A'));
        packages.push_back(Package("a root start tag lost to damage", document, {}, {}, {},
                                   {"Kept without its root", "Second kept"}));
    }

    {
        CraftedPackage headed = Package(
            "a last section with its header and footer", Document(kPlainRoot, TextPara("Headed body"), kHeadedSection),
            {{"rId2", kRelType + "header", "header1.xml"}, {"rId3", kRelType + "footer", "footer1.xml"}},
            {{"word/header1.xml", HeaderPart("hdr", "Running head")}, {"word/footer1.xml", HeaderPart("ftr", "Running foot")}},
            {{"/word/header1.xml", "header+xml"}, {"/word/footer1.xml", "footer+xml"}}, {"Headed body"});
        // Package takes no header texts, so they are set on the returned package.
        headed.headerShown = {"Running head", "Running foot"};
        packages.push_back(std::move(headed));
    }

    // The salvage kept the header and footer parts but lost the relationships
    // that named them, so the last section's references name nothing.
    packages.push_back(Package("a last section whose header relationships were lost",
                               Document(kPlainRoot, TextPara("Body without its header"), kHeadedSection), {},
                               {{"word/header1.xml", HeaderPart("hdr", "Lost head")}},
                               {{"/word/header1.xml", "header+xml"}}, {"Body without its header"}));

    // The comment's own relationships part and its picture were cut away.
    packages.push_back(Package(
        "a comment holding a picture whose relationships were cut",
        Document(kModernRoot, TextPara("Before the comment") +
                                  ParagraphXml("<w:commentRangeStart w:id=\"0\"/>" + Run("Commented words") +
                                               "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>")),
        {{"rId2", kRelType + "comments", "comments.xml"}},
        {{"word/comments.xml",
          kDeclaration + "<w:comments xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR + "\" xmlns:wp=\"http://schemas.openxmlformats.org/"
          "drawingml/2006/wordprocessingDrawing\"><w:comment w:id=\"0\" w:author=\"A\" w:initials=\"A\"><w:p>" +
          Run("Remark") + PictureRunXml("rId1") + "</w:p></w:comment></w:comments>"}},
        {{"/word/comments.xml", "comments+xml"}}, {"Before the comment", "Commented words"}));

    {
        // Package relationships whose Ids are those the rebuild would give the
        // document's, and no relationship to the document.
        CraftedPackage ids = Package("package relationship Ids taken by other parts",
                                     Document(kPlainRoot, TextPara("Found by its own Id")), {},
                                     {{"docProps/core.xml", kDeclaration + "<cp:coreProperties xmlns:cp=\"http://schemas."
                                                            "openxmlformats.org/package/2006/metadata/core-properties\"/>"},
                                      {"docProps/app.xml", kDeclaration + "<Properties xmlns=\"http://schemas.openxmlformats."
                                                           "org/officeDocument/2006/extended-properties\"/>"}},
                                     {}, {"Found by its own Id"});
        // Assignment replaces the package relationships that Package emplaced: neither entry is an
        // officeDocument relationship.
        ids.parts["_rels/.rels"] = Relationships(
            {{"rIdDocument1", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
              "docProps/core.xml"},
             {"rIdDocument", kRelType + "extended-properties", "docProps/app.xml"}});
        packages.push_back(std::move(ids));
    }

    {
        // Enough empty paragraphs of one tag to push the last line to a second
        // page, and one after each of two page breaks.
        const std::string pageBreak = ParagraphXml("<w:r><w:br w:type=\"page\"/></w:r>");
        std::string empty;
        // Alternates a paragraph with attributes (even i) and a bare one (odd i), 30 of each.
        for (int i = 0; i < 60; ++i) empty += i % 2 ? "<w:p/>" : "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\"/>";
        CraftedPackage paragraphs = Package(
            "empty paragraphs of one tag",
            Document(kPlainRoot, TextPara("Top line") + empty + TextPara("Bottom line") + pageBreak + "<w:p/>" + pageBreak +
                                     "<w:p w:rsidR=\"00A1B2C3\"/>"),
            {}, {}, {}, {"Top line", "Bottom line"});
        // Set on this package and the text box one only.
        paragraphs.printsAsOriginal = true;
        packages.push_back(std::move(paragraphs));
    }
    {
        // TableXml is a helper of another file, not the Table above.
        const std::string box = TextBoxRunXml(TextPara("Datum plane") + TextPara("Second box line") +
                                              TableXml({{TextPara("Boxed cell")}}));
        CraftedPackage anchored = Package(
            "a paragraph anchoring a text box",
            Document(kModernRoot, ParagraphXml(Run("Anchor words ") + box + Run(" after the box")) +
                                      TextPara("Following paragraph")),
            {}, {}, {}, {"Anchor words", "after the box", "Following paragraph"});
        anchored.printsAsOriginal = true;
        // The box's texts are listed here, apart from shown.
        anchored.framed = {"Datum plane", "Second box line", "Boxed cell"};
        packages.push_back(std::move(anchored));
    }

    // The middle paragraph's run text carries raw bytes and a tag start; its neighbours must
    // survive and "Garbled" must not.
    packages.push_back(Package("garbage bytes inside a paragraph",
                               Document(kPlainRoot, TextPara("Sound first") + TextPara("Garbled\xFF\xFE<w:x") +
                                                        TextPara("Sound last")),
                               {}, {}, {}, {"Sound first", "Sound last"}, {"Garbled"}));
    return packages;
}

std::string PackageBytes(const CraftedPackage& package) {
    PackageBuilder builder;
    // Parts are deflated in map order: "[Content_Types].xml" first, as '[' sorts before '_' and
    // lowercase letters.
    for (const auto& [name, bytes] : package.parts) builder.AddDeflated(name, bytes);
    return builder.Build().bytes;
}

std::string SourceTreePath(const std::string& relative) {
#ifdef PARLOWEN_SOURCE_DIR
    // With the macro defined, the path comes from it alone.
    return std::string(PARLOWEN_SOURCE_DIR) + "/" + relative;
#endif
    // Otherwise the path comes from where this file was compiled.
    std::string here = __FILE__;  // <source>/tests/support/CraftedPackages.cpp
    if (here.empty() || here[0] != '/') {
        // Given relative to the build folder, two levels above the test programs.
        char exe[PATH_MAX] = {};
        // The buffer is zeroed and one byte is left over; readlink does not terminate its result,
        // so length is used.
        const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string build = length > 0 ? std::string(exe, static_cast<std::size_t>(length)) : std::string(".");
        // Drops the executable's name and its folder; when no '/' remains, substr keeps the whole
        // string.
        for (int up = 0; up < 2; ++up) build = build.substr(0, build.rfind('/'));
        here = build + "/" + here;
    }
    // Drops the file name, "support" and "tests": "/src/tests/support/CraftedPackages.cpp" gives
    // "/src".
    for (int up = 0; up < 3; ++up) here = here.substr(0, here.rfind('/'));
    return here + "/" + relative;
}

bool CopyTemplateParts(const CString& folder) {
    std::string target = ToUtf8(std::wstring(folder));
    // With no trailing separator, cp -r creates the folder as the copy when it does not exist, but
    // nests "parts" inside it when it does.
    if (!target.empty() && target.back() == '/') target.pop_back();
    // Both paths are shell-quoted; only an exit status of 0 counts as success.
    return RunCommand("cp -r " + ShellQuote(SourceTreePath("res/template/parts")) + " " + ShellQuote(target)) == 0;
}

}  // namespace testing_support
