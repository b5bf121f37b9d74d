#include "app/qt/dropped_names.h"

#include <QMimeData>

#include "app/window_texts.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::app {

DroppedNames::DroppedNames(const QMimeData& data) : FUrls(data.urls()) {}

bool DroppedNames::Offered(const QMimeData& data) { return data.hasUrls(); }

std::u16string DroppedNames::NameAt(int index) {
  const QUrl& url = FUrls.at(index);
  // A host other than this machine names another computer's file: not a local name here.
  const QString host = url.host();
  const bool otherHost = !host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0;
  if (!url.isLocalFile() || otherHost || url.path().isEmpty())
    throw common::Exception(common::UserText(
        texts::kNotALocalName,
        {common::UserText::Outside(url.toDisplayString().toStdU16String())}));
  // The path's own bytes, percent-decoded: a file name that is not UTF-8 keeps its bytes
  // (as escapes) instead of turning into replacement characters.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return common::TextFromUtf8(std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace quillmark::app
