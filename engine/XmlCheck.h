#pragma once
// Well-formedness checks with a real XML parser (expat, namespaces on): whole
// package parts, and fragments of word/document.xml in the context of a root
// start tag. A part that fails is damaged; nothing of it may enter a package.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CString.h"

// An element's name as the parser reports it: its namespace and local name.
struct XmlName {
    std::string_view uri;  // empty for a name without namespace
    std::string_view local;
};

// Attributes as the parser reports them: name, value, name, value, ..., null.
// Names of namespaced attributes are "uri local".
using XmlAttributes = const char**;

// What a parser made with namespaces stands between a name's namespace and its
// local name; a blank can stand in neither.
inline constexpr char kXmlNameSeparator = ' ';
// Such a name ("uri local" or "local") split into its two halves.
XmlName SplitXmlName(const char* name);

// The value of the attribute (uri, local) or null.
const char* FindXmlAttribute(XmlAttributes attributes, std::string_view uri, std::string_view local);

// Reads a whole file through the parser, calling onElement for every start tag.
// True when the file is well-formed, namespace-well-formed XML without a
// document type declaration (package parts never have one, and refusing it
// keeps entity expansion out).
bool ReadXmlFile(const CString& path, const std::function<void(const XmlName&, XmlAttributes)>& onElement);
bool IsWellFormedXmlFile(const CString& path);

// True for a part that the package holds as XML: ".xml" and ".rels", in any case.
bool IsXmlPartName(std::wstring_view name);

// Checks fragments of content that go between a fixed opening text (an XML
// declaration, a root start tag and more start tags) and its closing text.
class XmlFragmentCheck {
public:
    // Decides which elements of a fragment are to be left out: asked at each
    // start tag outside an element already left out.
    class Filter {
    public:
        virtual ~Filter() = default;
        virtual bool LeaveOut(const XmlName& name, XmlAttributes attributes) const = 0;
    };
    struct Range {
        std::size_t begin, end;  // bytes of the fragment
    };

    XmlFragmentCheck(std::string opening, std::string closing);
    ~XmlFragmentCheck();
    XmlFragmentCheck(const XmlFragmentCheck&) = delete;
    XmlFragmentCheck& operator=(const XmlFragmentCheck&) = delete;

    // True when opening + fragment + closing is well-formed. cuts receives the
    // byte ranges of the elements that filter leaves out, in order; the fragment
    // without them is well-formed too.
    bool Check(std::string_view fragment, const Filter* filter, std::vector<Range>& cuts);
    // The root element's name in the opening, as the last Check reported it.
    const std::string& RootName() const { return m_rootName; }

private:
    struct State;
    std::string m_opening, m_closing;
    std::string m_rootName;
    void* m_parser = nullptr;
};
