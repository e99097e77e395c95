#include "HelpBrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <vector>

#include "uAppUtilsGui.h"

namespace {

const QString kScheme = QStringLiteral("chm");
// A picture's own size, kept in its format once it was scaled, and the
// screen's scale that its pixels were made for.
constexpr int NATURAL_SIZE = QTextFormat::UserProperty + 1, PIXEL_RATIO = QTextFormat::UserProperty + 2;

}  // namespace

THelpBrowser::THelpBrowser(QWidget* AParent) : QTextBrowser(AParent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::FollowLink);
  // Every page that is shown, by a link, the history or a reload.
  connect(this, &QTextBrowser::textChanged, this, &THelpBrowser::FitImages);
}

void THelpBrowser::resizeEvent(QResizeEvent* AEvent) {
  QTextBrowser::resizeEvent(AEvent);
  FitImages();
}

// The width that a picture in ABlock may take in a pane of APane: as much
// room to the right of the block as there is to its left, or, in a table,
// an equal share of the table's room for each column, less the borders and
// padding around a cell.
qreal THelpBrowser::Room(const QTextBlock& ABlock, qreal APane) const {
  QTextDocument* doc = document();
  QTextTable* table = QTextCursor(ABlock).currentTable();
  if (!table)
    return APane - 2 * std::max(doc->documentLayout()->blockBoundingRect(ABlock).left(), doc->documentMargin());
  const QTextTableFormat format = table->format();
  const qreal left = std::max(doc->documentLayout()->frameBoundingRect(table).left(), doc->documentMargin());
  const qreal cell = 2 * (format.border() + format.cellSpacing() + format.cellPadding());
  return (APane - 2 * left - format.cellSpacing()) / table->columns() - cell;
}

void THelpBrowser::FitImages() {
  if (m_fFitting) return;
  m_fFitting = true;
  QTextDocument* doc = document();
  // The pane less a scroll bar, shown or not, so that a picture's new size
  // never brings one and with it another size.
  const qreal pane = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
  const qreal ratio = devicePixelRatioF();
  struct TFit {
    int m_nPos, m_nLength;
    QTextImageFormat m_oFormat;
    QImage m_oImage;
  };
  std::vector<TFit> fits;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const qreal room = Room(block, pane);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment part = it.fragment();
      if (!part.charFormat().isImageFormat()) continue;
      QTextImageFormat format = part.charFormat().toImageFormat();
      const QImage image =
          QImage::fromData(loadResource(QTextDocument::ImageResource, QUrl(format.name())).toByteArray());
      QSizeF natural = format.property(NATURAL_SIZE).toSizeF();
      if (!natural.isValid()) {
        natural = QSizeF(format.width() > 0 ? format.width() : image.width(),
                         format.height() > 0 ? format.height() : image.height());
        if (natural.isEmpty() || image.isNull()) continue;
        format.setProperty(NATURAL_SIZE, natural);
      }
      const qreal width = room > 0 ? std::min(natural.width(), room) : natural.width();
      if (format.hasProperty(QTextFormat::ImageWidth) && qFuzzyCompare(format.width(), width) &&
          qFuzzyCompare(format.doubleProperty(PIXEL_RATIO), ratio))
        continue;
      format.setWidth(width);
      format.setHeight(natural.height() * width / natural.width());
      format.setProperty(PIXEL_RATIO, ratio);
      fits.push_back({part.position(), part.length(), format, Scaled(image, format, ratio)});
    }
  }
  QTextCursor cursor(doc);
  for (const TFit& fit : fits) {
    // Kept by the address that the document looks its pictures up by.
    doc->addResource(QTextDocument::ImageResource, doc->baseUrl().resolved(QUrl(fit.m_oFormat.name())), fit.m_oImage);
    cursor.setPosition(fit.m_nPos);
    cursor.setPosition(fit.m_nPos + fit.m_nLength, QTextCursor::KeepAnchor);
    cursor.setCharFormat(fit.m_oFormat);
  }
  m_fFitting = false;
}

// The picture as the pane shows it in AFormat's size: scaled down smoothly
// to the screen's pixels when it has more of them, else as it is.
QImage THelpBrowser::Scaled(const QImage& AImage, const QTextImageFormat& AFormat, qreal ARatio) {
  const QSize pixels(qRound(AFormat.width() * ARatio), qRound(AFormat.height() * ARatio));
  if (AImage.width() <= pixels.width()) return AImage;
  QImage scaled = AImage.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(ARatio);
  return scaled;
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
