/*
 * Translates an edit mask in one pass over the part before the first unescaped ";", then takes the
 * blank from the third field, so that ">AA\.AA;1;_" becomes ">NN.NN;_".
 */
#include "qtEditMask.h"

#include <QStringList>

#include <string_view>

namespace {

struct TMaskChar {
  char m_cMask;
  char m_cQt;
};

// The digit marks trade places: required "0" is Qt's "9", optional "9" is Qt's "0".
constexpr TMaskChar kMaskChars[] = {
    {'L', 'A'}, {'l', 'a'}, {'A', 'N'}, {'a', 'n'}, {'C', 'X'}, {'c', 'x'}, {'0', '9'}, {'9', '0'}, {'#', '#'},
};

// Characters that mean something in a Qt mask and so need "\" as literals.
constexpr const char* kQtMeta = "AaNnXx90Dd#HhBb><!;[]{}\\";

void AddLiteral(QString& VMask, QChar AChar) {
  // Only ASCII is looked up, since the cast to char could cut a wider character down to one in the
  // list.
  if (AChar.unicode() < 128 && std::string_view(kQtMeta).find(char(AChar.unicode())) != std::string_view::npos)
    VMask += u'\\';
  VMask += AChar;
}

}  // namespace

QString EditMaskToInputMask(const std::string& AEditMask) {
  const QString text = QString::fromStdString(AEditMask);
  QString mask;
  qsizetype i = 0;
  for (; i < text.size() && text[i] != u';'; ++i) {
    const QChar c = text[i];
    if (c == u'\\' && i + 1 < text.size()) {
      AddLiteral(mask, text[++i]);
    } else if (c == u'<' && i + 1 < text.size() && text[i + 1] == u'>') {
      mask += u'!';
      ++i;
    } else if (c == u'>' || c == u'<') {
      mask += c;
    } else if (c == u'_') {
      mask += u' ';
    } else if (c != u'!') {
      const TMaskChar* found = nullptr;
      for (const TMaskChar& m : kMaskChars)
        if (c == QLatin1Char(m.m_cMask)) found = &m;
      if (found)
        mask += QLatin1Char(found->m_cQt);
      else
        AddLiteral(mask, c);
    }
  }
  // The fields after the mask: whether literals are saved, then the blank.
  const QStringList fields = text.mid(i).split(u';');
  // When there are fields, the text from i on starts with ";", so fields[0] is empty and the blank
  // is fields[2].
  if (fields.size() >= 3 && !fields[2].isEmpty()) mask += u';' + fields[2].left(1);
  return mask;
}
