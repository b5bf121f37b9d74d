// quillmark_make_icon: paints the program's icon (the picture of app/quillmark.svg: a letter
// whose corner carries a clock) into app/quillmark.png, which the Qt window carries as its own
// icon, and app/quillmark.ico, the Windows program's icon (16 to 48 pixels as 32-bit bitmaps,
// 256 as PNG). Run it again after changing the picture:
//   quillmark_make_icon app/quillmark.png app/quillmark.ico
// (Qt renders no SVG without its SVG module, which the program does not need otherwise.)
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

QImage paint(int size);

void put16(QByteArray& out, quint16 value) {
  const quint16 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& out, quint32 value) {
  const quint32 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 4);
}

// One icon image as Windows keeps it: a BITMAPINFOHEADER of twice the height, the BGRA rows
// bottom up, then the (unused, all clear) AND mask, each row padded to 4 bytes.
QByteArray bitmapEntry(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int size = image.width();
  QByteArray out;
  put32(out, 40);
  put32(out, size);
  put32(out, 2 * size);
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) put32(out, image.pixel(x, y));
  const int maskRow = ((size + 31) / 32) * 4;
  out.append(QByteArray(maskRow * size, '\0'));
  return out;
}

QByteArray pngEntry(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

QByteArray iconFile() {
  const std::vector<int> sizes{16, 24, 32, 48, 256};
  std::vector<QByteArray> images;
  for (const int size : sizes)
    images.push_back(size >= 256 ? pngEntry(paint(size)) : bitmapEntry(paint(size)));
  QByteArray out;
  put16(out, 0);
  put16(out, 1);  // an icon
  put16(out, static_cast<quint16>(sizes.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    out.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.append('\0');  // no palette
    out.append('\0');
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<quint32>(images[i].size()));
    put32(out, offset);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) out.append(image);
  return out;
}

QImage paint(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 128.0, size / 128.0);  // the picture's own 128 x 128 units

  const QColor ink(0x5b, 0x64, 0x70);
  painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  painter.setBrush(QColor(0xf4, 0xf5, 0xf7));
  painter.drawRoundedRect(QRectF(10, 26, 96, 68), 6, 6);
  QPainterPath flap;
  flap.moveTo(13, 30);
  flap.lineTo(58, 63);
  flap.lineTo(103, 30);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(flap);

  painter.setPen(QPen(Qt::white, 4));
  painter.setBrush(QColor(0x35, 0x76, 0xc0));
  painter.drawEllipse(QPointF(90, 88), 30, 30);
  QPainterPath hands;
  hands.moveTo(90, 68);
  hands.lineTo(90, 88);
  hands.lineTo(104, 96);
  painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(hands);
  painter.end();

  return image;
}

}  // namespace

int main(int argc, char** argv) {
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  if (argc != 3) {
    std::fputs("usage: quillmark_make_icon OUTPUT.png OUTPUT.ico\n", stderr);
    return 2;
  }
  const QImage image = paint(256);
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "quillmark_make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  QFile ico(QString::fromLocal8Bit(argv[2]));
  if (!ico.open(QIODevice::WriteOnly) || ico.write(iconFile()) < 0) {
    std::fprintf(stderr, "quillmark_make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
