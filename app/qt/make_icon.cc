// quillmark_make_icon: paints the program's icon (the picture of app/quillmark.svg: a letter
// whose corner carries a clock) into app/quillmark.png, which the window program carries as its
// own icon. Run it again after changing the picture: quillmark_make_icon app/quillmark.png
// (Qt renders no SVG without its SVG module, which the program does not need otherwise.)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  if (argc != 2) {
    std::fputs("usage: quillmark_make_icon OUTPUT.png\n", stderr);
    return 2;
  }
  constexpr int kSize = 256;
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(kSize / 128.0, kSize / 128.0);  // the picture's own 128 x 128 units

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

  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "quillmark_make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
