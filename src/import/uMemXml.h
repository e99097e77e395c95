#pragma once
// A small in-memory XML store: a tree of named nodes with attributes and
// text, read from and written to one file. It reads exactly the plain dialect
// that it writes (a prolog, an optional doctype, elements with double-quoted
// attributes, text in leaf elements, five named entities) and never rejects
// input. Nodes are addressed by backslash-separated paths of element names,
// compared without letter case (ASCII and Cyrillic).
//
// Files: a byte-order mark selects UTF-8 or UTF-16; without one the file is
// in the 8-bit code page (windows-1251). A file that was read with a mark is
// written back with it. A text that the 8-bit code page cannot hold is
// written as UTF-8 with a mark instead, so nothing is lost. Writes replace
// the file atomically. A file that exists but cannot be read, or cannot be
// written, raises EFileError; content never does.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "osCodePage.h"

class TMXNode;

// The children of one node, in document order; names may repeat. The list
// owns its nodes: deleting an item or clearing the list destroys the node.
class TMXNodeList {
public:
  TMXNodeList();
  ~TMXNodeList();
  TMXNodeList(const TMXNodeList&) = delete;
  TMXNodeList& operator=(const TMXNodeList&) = delete;

  int Count() const { return static_cast<int>(m_aItems.size()); }
  const std::string& Names(int AIdx) const;  // 0 <= AIdx < Count (assertion)
  void Delete(int AIdx);                     // destroys the node
  void Clear();

  TMXNode* AddNode(const std::string& ANodeName);
  // The first item whose name equals S without letter case, or -1; answered
  // from a 256-bucket name index that is rebuilt after each change.
  int IndexOf(std::string_view S) const;
  TMXNode* GetNodeByName(std::string_view AName) const;  // null when none
  TMXNode* GetNode(int AIdx) const;                      // 0 <= AIdx < Count (assertion)
  // Follows the names of ANodePath (not empty) from this list downwards,
  // taking the first child of each name; a missing one is appended when
  // ACreate is set, else the result is null.
  TMXNode* FindNode(std::string_view ANodePath, bool ACreate);

private:
  friend class TMXNode;
  struct TItem {
    std::string m_sName;
    std::unique_ptr<TMXNode> m_oNode;
  };
  struct TNameHash;
  void MoveNodesTo(std::vector<std::unique_ptr<TMXNode>>& VNodes);

  std::vector<TItem> m_aItems;
  mutable std::unique_ptr<TNameHash> FNameHash;
  mutable bool FNameHashValid = false;
};

class TMXNode {
public:
  using TAttr = std::pair<std::string, std::string>;  // name, decoded value

  TMXNode();
  ~TMXNode();  // frees the subtree without deep recursion
  TMXNode(const TMXNode&) = delete;
  TMXNode& operator=(const TMXNode&) = delete;

  TMXNodeList& ChildNodes() { return m_aNodes; }
  const TMXNodeList& ChildNodes() const { return m_aNodes; }

  bool NodeExists(std::string_view ANode) const;
  TMXNode* AddNode(const std::string& ANode);  // appends even when the name exists
  void EraseNode(std::string_view ANode);      // the first child of that name
  void ClearNodes();

  // Attribute names are matched without letter case.
  const std::vector<TAttr>& Attrs() const { return m_aAttrs; }
  bool AttrExists(std::string_view AAttr) const;
  std::string GetNodeAttr(std::string_view AAttr) const;  // empty when absent
  void RemoveNodeAttr(std::string_view AAttr);
  // An existing attribute keeps its place and takes the name's letter case;
  // a new one is appended; an empty value removes the attribute.
  void SetNodeAttr(const std::string& AAttr, const std::string& AValue);
  // Appends as read: repeated names and empty values stay.
  void AppendAttr(std::string_view AAttr, std::string AValue);

  bool ValueTextExists() const { return !m_sValueText.empty(); }
  const std::string& GetNodeText() const { return m_sValueText; }
  void SetNodeText(const std::string& AText);  // the node has no children (assertion)

private:
  TMXNodeList m_aNodes;
  std::vector<TAttr> m_aAttrs;
  std::string m_sValueText;
};

class TMemXml {
public:
  // Both forms read the file; a missing file gives an empty document. The
  // value coding in use while the constructor reads is this class's own.
  explicit TMemXml(const std::string& AFileName);
  TMemXml(const std::string& AFileName, TTextEncoding AEncoding);
  virtual ~TMemXml();
  TMemXml(const TMemXml&) = delete;
  TMemXml& operator=(const TMemXml&) = delete;

  const std::string& FileName() const { return FFileName; }
  TMXNode& RootNode() { return *m_oRootNode; }  // attributes: the prolog's
  TTextEncoding Encoding() const { return FEncoding; }
  const std::string& Indent() const { return FIndent; }
  const std::string& DocType() const { return m_sDocType; }

  void Clear();  // top-level elements and the doctype; the prolog stays
  // Parses as far as the text goes, never failing; Damaged() then tells
  // whether the text was well-formed XML (a file cut short is not).
  void SetText(const std::string& AText);
  // The text last parsed was not well-formed: its tree holds what could be
  // read. False after Clear, and for a missing file.
  bool Damaged() const { return m_fDamaged; }
  void GetText(std::string& VText) const;
  // The bytes of a file: its mark chooses the encoding (unless one was given
  // at construction; without a mark the 8-bit code page), then the text.
  void SetBytes(std::string_view ABytes);
  // What UpdateFile writes: the encoding's mark and the text in it, or in
  // UTF-8 with its mark when the 8-bit code page cannot hold the text.
  void GetBytes(std::string& VBytes) const;
  void UpdateFile();
  void Rename(const std::string& AFileName, bool AReload);

  // Entity coding; AAttr tells an attribute value from element text.
  virtual std::string DecodeXmlValue(std::string_view AStr, bool AAttr) const;
  virtual std::string EncodeXmlValue(std::string_view AStr, bool AAttr) const;

protected:
  void LoadFile();

private:
  void ParseAttrs(std::string_view AText, size_t AFrom, size_t ATo, TMXNode& VNode) const;

  std::string FFileName;
  TTextEncoding FEncoding = TTextEncoding::None;
  std::string FIndent = "\t";
  std::unique_ptr<TMXNode> m_oRootNode;
  std::string m_sDocType;
  bool m_fDamaged = false;
};

// Names compared as the store compares them: without letter case.
bool SameXmlName(std::string_view A, std::string_view B);

// Values in the program's XML files.
std::string XmlBoolToStr(bool AValue);  // "True" or "False"
// A decimal number (non-zero is true) or True/False in any letter case; else ADefault.
bool XmlStrToBool(std::string_view AText, bool ADefault);
// A signed 32-bit decimal number with an optional sign, nothing else.
bool XmlStrToInt(std::string_view AText, int32_t& VValue);
