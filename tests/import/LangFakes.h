#pragma once
// Plain stand-ins for forms and their components, counting property writes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rttiComponent.h"

template <class TBase>
class TFakeProps : public TBase {
public:
  explicit TFakeProps(std::string AClassName) : m_sClassName(std::move(AClassName)) {}

  TFakeProps& Str(const std::string& AName, const std::string& AValue, bool AWritable = true) {
    m_aProps.push_back({AName, TLangPropKind::lpkString, AWritable});
    m_aStr[AName] = AValue;
    return *this;
  }
  TFakeProps& Obj(const std::string& AName, std::unique_ptr<TLangObject> AObject) {
    m_aProps.push_back({AName, TLangPropKind::lpkObject, true});
    m_aObj[AName] = std::move(AObject);
    return *this;
  }
  TFakeProps& Other(const std::string& AName) {
    m_aProps.push_back({AName, TLangPropKind::lpkOther, true});
    return *this;
  }

  std::string ClassName() const override { return m_sClassName; }
  std::vector<TLangPropInfo> Properties() const override { return m_aProps; }
  std::string GetStrProp(const std::string& AName) const override {
    auto it = m_aStr.find(AName);
    return it == m_aStr.end() ? std::string() : it->second;
  }
  void SetStrProp(const std::string& AName, const std::string& AValue) override {
    m_aStr[AName] = AValue;
    ++m_nWrites;
  }
  TLangObject* GetObjProp(const std::string& AName) override {
    auto it = m_aObj.find(AName);
    return it == m_aObj.end() ? nullptr : it->second.get();
  }

  template <class T>
  T* ObjAs(const std::string& AName) {
    return dynamic_cast<T*>(GetObjProp(AName));
  }

  int m_nWrites = 0;

private:
  std::string m_sClassName;
  std::vector<TLangPropInfo> m_aProps;
  std::map<std::string, std::string> m_aStr;
  std::map<std::string, std::unique_ptr<TLangObject>> m_aObj;
};

using TFakeObject = TFakeProps<TLangObject>;

class TFakeComponent : public TFakeProps<TLangComponent> {
public:
  TFakeComponent(std::string AClassName, std::string AName)
      : TFakeProps(std::move(AClassName)), m_sName(std::move(AName)) {}
  std::string Name() const override { return m_sName; }
  int ComponentCount() const override { return static_cast<int>(m_aChildren.size()); }
  TLangComponent* Components(int AIndex) override { return m_aChildren.at(AIndex).get(); }

  TFakeComponent& Add(const std::string& AClassName, const std::string& AName) {
    m_aChildren.push_back(std::make_unique<TFakeComponent>(AClassName, AName));
    return *m_aChildren.back();
  }
  TFakeComponent& Child(const std::string& AName) { return *static_cast<TFakeComponent*>(FindComponent(AName)); }

private:
  std::string m_sName;
  std::vector<std::unique_ptr<TFakeComponent>> m_aChildren;
};

class TFakeStrings : public TLangStrings {
public:
  explicit TFakeStrings(std::vector<std::string> AItems) : m_aItems(std::move(AItems)) {}
  int Count() const override { return static_cast<int>(m_aItems.size()); }
  std::string Get(int AIndex) const override { return m_aItems.at(AIndex); }
  void Put(int AIndex, const std::string& AValue) override {
    m_aItems.at(AIndex) = AValue;
    ++m_nWrites;
  }
  std::vector<std::string> m_aItems;
  int m_nWrites = 0;
};

class TFakeCollection : public TLangCollection {
public:
  TFakeObject& AddItem(const std::string& AClassName) {
    m_aItems.push_back(std::make_unique<TFakeObject>(AClassName));
    return *m_aItems.back();
  }
  int Count() const override { return static_cast<int>(m_aItems.size()); }
  TLangObject* Item(int AIndex) override { return m_aItems.at(AIndex).get(); }
  std::vector<std::unique_ptr<TFakeObject>> m_aItems;
};

class TFakeNodes : public TLangTreeNodes {
public:
  explicit TFakeNodes(std::vector<std::string> ATexts) : m_aTexts(std::move(ATexts)) {}
  int Count() const override { return static_cast<int>(m_aTexts.size()); }
  std::string Text(int AIndex) const override { return m_aTexts.at(AIndex); }
  void SetText(int AIndex, const std::string& AValue) override { m_aTexts.at(AIndex) = AValue; }
  std::vector<std::string> m_aTexts;
};

// A form like the main window: caption, a button, a radio group with items,
// a status bar with panels, a tree with nodes, an edit and a nested owner.
inline std::unique_ptr<TFakeComponent> MakeFakeMainForm() {
  auto form = std::make_unique<TFakeComponent>("TfmMain", "fmMain");
  form->Str("Caption", "Quorvane").Str("Hint", "");
  form->Add("TButton", "btnRead").Str("Caption", "Read").Str("Hint", "Read the configuration");
  form->Add("TLabel", "labStatus").Str("Caption", "").Str("Hint", "");
  form->Add("TRadioGroup", "rgExtConOpt")
      .Str("Caption", "Options")
      .Obj("Items", std::make_unique<TFakeStrings>(std::vector<std::string>{"Active earth", "Active \"+\""}));
  auto panels = std::make_unique<TFakeCollection>();
  panels->AddItem("TStatusPanel").Str("Text", "Port");
  panels->AddItem("TStatusPanel").Str("Text", "Model");
  form->Add("TStatusBar", "sbMain").Obj("Panels", std::move(panels));
  form->Add("TTreeView", "tvTree").Obj("Items", std::make_unique<TFakeNodes>(std::vector<std::string>{"a", "b", "c"}));
  form->Add("TEdit", "edtKey")
      .Str("Hint", "")
      .Str("Text", "FFFFFFFFFFFF")
      .Str("TextHint", "12 hex digits")
      .Other("MaxLength");
  form->Add("TFrame", "frmInner").Add("TButton", "btnInner").Str("Caption", "Inner");
  return form;
}
