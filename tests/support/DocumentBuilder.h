#pragma once
// Builds small word/document.xml fixtures in code: runs, paragraphs, tables, and
// the document around them.
#include <string>
#include <vector>

#include "platform/core/CString.h"

namespace testing_support {

// A run: <w:r>, its run properties when any, one text element.
std::string RunXml(const std::string& text, const std::string& runProperties = "", bool preserveSpace = false);

// A paragraph. The start tag carries attrs as written ("" gives a plain <w:p>);
// paragraphProperties goes into <w:pPr> when not empty.
std::string ParagraphXml(const std::string& content, const std::string& attrs = " w:rsidR=\"00A1B2C3\"",
                         const std::string& paragraphProperties = "");

// A run showing a picture of one inch square, the image named by relationshipId;
// the prefixes wp and r must be declared around it.
std::string PictureRunXml(const std::string& relationshipId);

// A run anchoring a floating text box that holds content (paragraphs, tables), as
// current word processors write it: a DrawingML shape in mc:Choice and its VML
// fallback in mc:Fallback, each holding the content. The prefixes mc, wp, wps, v
// and o must be declared around it (DrawingRoot declares them).
std::string TextBoxRunXml(const std::string& content);

// A w:document start tag declaring w, r and the prefixes of drawings and shapes.
std::string DrawingRoot();

// Paragraph properties that number a paragraph (list level 0 of list 1).
std::string NumberingProperties();

// A table: rows of cells, each cell the paragraphs written as given.
using CellXml = std::string;
using RowXml = std::vector<CellXml>;
std::string TableXml(const std::vector<RowXml>& rows, const std::string& rowAttrs = " w:rsidR=\"00A1B2C3\"");

// The whole part: declaration, w:document with its namespaces, <w:body>, body,
// section properties, closing tags.
std::string DocumentXml(const std::string& body);

// xml with the main namespace's prefix w: made prefix:, or, for an empty prefix,
// made the default namespace, as writers other than word processors put it
// (Python's ElementTree writes ns0:). Attributes lose or change their w: alike.
std::string WithMainPrefix(const std::string& xml, const std::string& prefix);

// Writes bytes as folder + "word/document.xml" (creating the word folder) and
// returns that path.
CString WriteDocumentXml(const CString& folder, const std::string& bytes);

}  // namespace testing_support
