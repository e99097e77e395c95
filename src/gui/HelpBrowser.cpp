#include "HelpBrowser.h"

#include "uAppUtilsGui.h"

namespace {

const QString kScheme = QStringLiteral("chm");

}  // namespace

THelpBrowser::THelpBrowser(QWidget* AParent) : QTextBrowser(AParent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::FollowLink);
}

void THelpBrowser::SetObjects(std::shared_ptr<const THelpObjects> AObjects) { m_pObjects = std::move(AObjects); }

bool THelpBrowser::IsPage(const std::string& APath) {
  const QString path = QString::fromStdString(APath);
  return path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) ||
         path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

std::string THelpBrowser::PagePath(const QUrl& AUrl) { return AUrl.path(QUrl::FullyDecoded).toStdString(); }

QUrl THelpBrowser::PageUrl(const THelpObjects& AObjects, const std::string& ATopic) {
  const size_t hash = ATopic.find('#');
  QUrl url;
  url.setScheme(kScheme);
  url.setPath(QString::fromStdString(HelpObjectPath(ATopic.substr(0, hash))));
  if (hash != std::string::npos) url.setFragment(QString::fromStdString(ATopic.substr(hash + 1)));
  const std::string* page = Object(AObjects, url);
  return page && !page->empty() && IsPage(PagePath(url)) ? url : QUrl();
}

QUrl THelpBrowser::PageUrl(const std::string& ATopic) const {
  return m_pObjects ? PageUrl(*m_pObjects, ATopic) : QUrl();
}

const std::string* THelpBrowser::Object(const THelpObjects& AObjects, const QUrl& AUrl) {
  if (AUrl.scheme() != kScheme) return nullptr;
  const auto it = AObjects.find(PagePath(AUrl));
  return it != AObjects.end() ? &it->second : nullptr;
}

QVariant THelpBrowser::loadResource(int AType, const QUrl& AName) {
  if (!m_pObjects) return {};
  const std::string* data = Object(*m_pObjects, AName.isRelative() ? source().resolved(AName) : AName);
  if (!data) return {};
  const QByteArray bytes(data->data(), static_cast<qsizetype>(data->size()));
  if (AType == QTextDocument::StyleSheetResource) return QString::fromUtf8(bytes);
  return bytes;
}

void THelpBrowser::FollowLink(const QUrl& ALink) {
  const QUrl url = ALink.isRelative() ? source().resolved(ALink) : ALink;
  if (url.scheme() != kScheme) {
    OpenWebLink(this, url.toString(QUrl::FullyEncoded).toStdString());
    return;
  }
  const QUrl page = PageUrl(PagePath(url) + (url.hasFragment() ? "#" + url.fragment().toStdString() : ""));
  if (!page.isEmpty()) setSource(page);
}
