#include "rttiComponent.h"

#include <algorithm>

std::string TLangObject::GetStrProp(const std::string&) const { return {}; }
void TLangObject::SetStrProp(const std::string&, const std::string&) {}
TLangObject* TLangObject::GetObjProp(const std::string&) { return nullptr; }

TLangComponent* TLangComponent::FindComponent(const std::string& AName) {
  if (AName.empty()) return nullptr;
  for (int i = 0, n = ComponentCount(); i < n; ++i) {
    TLangComponent* c = Components(i);
    if (c && SameText(c->Name(), AName)) return c;
  }
  return nullptr;
}

void TLangComponentList::Add(TLangComponent* AComponent) {
  if (AComponent) m_aItems.push_back(AComponent->Alive());
}

void TLangComponentList::Remove(TLangComponent* AComponent) {
  auto it = std::find_if(m_aItems.begin(), m_aItems.end(), [AComponent](const std::weak_ptr<TLangComponent*>& w) {
    auto p = w.lock();
    return p && *p == AComponent;
  });
  if (it != m_aItems.end()) m_aItems.erase(it);
}

std::vector<TLangComponent*> TLangComponentList::Items() const {
  std::vector<TLangComponent*> v;
  for (const auto& w : m_aItems)
    if (auto p = w.lock()) v.push_back(*p);
  return v;
}

bool SameText(const std::string& A, const std::string& B) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}
