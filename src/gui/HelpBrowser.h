#pragma once
// The page view of the help window. Pages, pictures and style sheets come
// from the help file's objects and from nowhere else: a page never reads a
// local file or the network. Pages have addresses of the scheme "chm" with
// their path in the file ("chm:/index.html#part"), so that relative links
// resolve as in the file. A clicked link inside the file opens its page (one
// that the file does not hold is ignored); a web or e-mail link opens with the
// user's program (OpenWebLink); any other link is ignored.
// A picture wider than the pane is shown at the pane's width, the whole
// picture scaled down smoothly from its full resolution to the screen's
// pixels (so that it stays sharp on a screen of a higher scale); one that
// fits keeps its size. A picture shown twice on a page takes one size.

#include <QTextBrowser>

#include <memory>
#include <string>

#include "HtmlHelpData.h"

class QTextBlock;
class QTextImageFormat;

class THelpBrowser : public QTextBrowser {
  Q_OBJECT

public:
  explicit THelpBrowser(QWidget* AParent = nullptr);

  void SetObjects(std::shared_ptr<const THelpObjects> AObjects);

  // The address of a page of the file ("page.html#part", with or without the
  // leading "/"); an empty address when the file holds no such page.
  static QUrl PageUrl(const THelpObjects& AObjects, const std::string& ATopic);
  QUrl PageUrl(const std::string& ATopic) const;
  // The page's path in the file, without the part ("/index.html").
  static std::string PagePath(const QUrl& AUrl);
  static bool IsPage(const std::string& APath);

  QVariant loadResource(int AType, const QUrl& AName) override;

protected:
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void FitImages();
  qreal Room(const QTextBlock& ABlock, qreal APane) const;
  static QImage Scaled(const QImage& AImage, const QTextImageFormat& AFormat, qreal ARatio);
  static const std::string* Object(const THelpObjects& AObjects, const QUrl& AUrl);
  void FollowLink(const QUrl& ALink);

  std::shared_ptr<const THelpObjects> m_pObjects;
  bool m_fFitting = false;
};
