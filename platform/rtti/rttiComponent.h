#pragma once
// The class-library view of a form that the language engine works on: components
// owned by a form and found by name, published string and object properties by
// their class-library names, string lists, collections and tree node lists.
// The GUI bridge implements it for real widgets; tests implement it with fakes.
//
// Line breaks inside texts are CR LF in this view, as in the class library.

#include <memory>
#include <string>
#include <vector>

enum class TLangPropKind { lpkString, lpkObject, lpkOther };

struct TLangPropInfo {
  std::string m_sName;
  TLangPropKind m_eKind = TLangPropKind::lpkOther;
  bool m_fWritable = true;
};

class TLangObject {
public:
  TLangObject() = default;
  TLangObject(const TLangObject&) = delete;
  TLangObject& operator=(const TLangObject&) = delete;
  virtual ~TLangObject() = default;

  virtual std::string ClassName() const = 0;
  // The published properties in the order of the class's property list.
  virtual std::vector<TLangPropInfo> Properties() const = 0;
  // Only called with the name of a published property of the matching kind.
  virtual std::string GetStrProp(const std::string& AName) const;
  virtual void SetStrProp(const std::string& AName, const std::string& AValue);
  // nullptr when the property holds no object.
  virtual TLangObject* GetObjProp(const std::string& AName);
};

// A string list: its items are reached by index only (no published properties).
class TLangStrings : public TLangObject {
public:
  std::string ClassName() const override { return "TStrings"; }
  std::vector<TLangPropInfo> Properties() const override { return {}; }
  virtual int Count() const = 0;
  virtual std::string Get(int AIndex) const = 0;
  virtual void Put(int AIndex, const std::string& AValue) = 0;
};

// A collection of items with published properties of their own.
class TLangCollection : public TLangObject {
public:
  std::string ClassName() const override { return "TCollection"; }
  std::vector<TLangPropInfo> Properties() const override { return {}; }
  virtual int Count() const = 0;
  virtual TLangObject* Item(int AIndex) = 0;
};

// A tree's node list: node texts by absolute index (depth first).
class TLangTreeNodes : public TLangObject {
public:
  std::string ClassName() const override { return "TTreeNodes"; }
  std::vector<TLangPropInfo> Properties() const override { return {}; }
  virtual int Count() const = 0;
  virtual std::string Text(int AIndex) const = 0;
  virtual void SetText(int AIndex, const std::string& AValue) = 0;
};

// A component: a name and the components that it owns. A form owns all of its
// components directly.
class TLangComponent : public TLangObject {
public:
  virtual std::string Name() const = 0;
  virtual int ComponentCount() const = 0;
  virtual TLangComponent* Components(int AIndex) = 0;

  // The owned component with this name, compared without letter case; nullptr
  // for an empty name or when there is none.
  TLangComponent* FindComponent(const std::string& AName);

  // A token that expires when the component is destroyed.
  std::weak_ptr<TLangComponent*> Alive() const { return m_pAlive; }

private:
  std::shared_ptr<TLangComponent*> m_pAlive = std::make_shared<TLangComponent*>(this);
};

// A list of components that does not own them; a destroyed component drops out
// of it by itself.
class TLangComponentList {
public:
  void Add(TLangComponent* AComponent);
  void Remove(TLangComponent* AComponent);
  // The live components in the order they were added.
  std::vector<TLangComponent*> Items() const;
  int Count() const { return static_cast<int>(Items().size()); }

private:
  std::vector<std::weak_ptr<TLangComponent*>> m_aItems;
};

// Letter-case-blind comparison of ASCII names, as the class library compares names.
bool SameText(const std::string& A, const std::string& B);
