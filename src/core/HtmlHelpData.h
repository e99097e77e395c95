#pragma once
// What the help window reads out of a help file's objects: the file's system
// record (default topic, title, contents file), the contents tree (.hhc) and
// the titles of the pages. Plain functions over bytes, lenient with bad input:
// what cannot be read is left out, nothing raises.

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Paths inside a help file compare without letter case, as the format does.
struct TLessNoCase {
  bool operator()(const std::string& A, const std::string& B) const;
};
using THelpObjects = std::map<std::string, std::string, TLessNoCase>;

// The records of "/#SYSTEM" that the window uses; paths as written in the
// file, usually without the leading "/".
struct THelpSystem {
  std::string m_sContentsFile;  // record 0
  std::string m_sDefaultTopic;  // record 2
  std::string m_sTitle;         // record 3
};
// False when the bytes are too short to be a system record at all.
bool ParseHelpSystem(std::string_view ABytes, THelpSystem& VSystem);

// One entry of the contents tree: a level (0 at the top), its caption and the
// page it opens ("page.html#part", relative to the file's root; may be empty
// for a heading without a page).
struct THelpTopic {
  int m_nLevel = 0;
  std::string m_sName;
  std::string m_sLocal;
};
// The "text/sitemap" objects of a contents file in order; the level is the
// nesting of <UL> around it.
std::vector<THelpTopic> ParseHelpContents(std::string_view AHtml);

// The text of the page's <title>, entities decoded and blanks collapsed;
// empty without one.
std::string HtmlTitle(std::string_view AHtml);

// &amp;, &lt;, &gt;, &quot;, &apos;, &nbsp; and numeric references decoded to
// UTF-8; anything else stays as written.
std::string DecodeHtmlEntities(std::string_view AText);

// "/" + APath unless it starts with "/".
std::string HelpObjectPath(const std::string& APath);
