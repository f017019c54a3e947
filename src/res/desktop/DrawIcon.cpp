// Draws kiri's application icon, a tied archive box with leaves on top, at
// the sizes of the hicolor theme: kiri-draw-icon SIZE FILE.png

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Works in a space of 256 by 256 units, which main scales to the image. The lid ends at y 144,
// where the body begins, and the strap runs from the lid's top at 96 down to the body's end at
// 236.
void DrawBox(QPainter& painter) {
    const QPen outline(QColor(0x40, 0x28, 0x10), 6);
    painter.setPen(outline);
    // The lid and the body.
    painter.setBrush(QColor(0xE0, 0xA0, 0x60));
    painter.drawRoundedRect(QRectF(28, 96, 200, 48), 8, 8);
    painter.setBrush(QColor(0xC0, 0x80, 0x40));
    painter.drawRoundedRect(QRectF(40, 144, 176, 92), 8, 8);
    // The strap over both.
    painter.setBrush(QColor(0xFF, 0xE0, 0x40));
    painter.drawRect(QRectF(114, 96, 28, 140));
}

// The leaf is laid out pointing straight up from the origin and turned about its base, which sits
// at (128, 100). Translating before rotating keeps that base fixed for every angle; save and
// restore keep one leaf's transform out of the next.
void DrawLeaf(QPainter& painter, qreal angle) {
    painter.save();
    painter.translate(128, 100);
    painter.rotate(angle);
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    leaf.cubicTo(-34, -24, -30, -70, 0, -92);
    leaf.cubicTo(30, -70, 34, -24, 0, 0);
    painter.setPen(QPen(QColor(0x10, 0x70, 0x10), 6));
    painter.setBrush(QColor(0x40, 0xC0, 0x40));
    painter.drawPath(leaf);
    painter.drawLine(QPointF(0, -6), QPointF(0, -78));
    painter.restore();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kiri-draw-icon SIZE FILE.png\n");
        return 2;
    }
    // Text that is not a number becomes 0 and is refused by the range test as well.
    const int size = QByteArray(argv[1]).toInt();
    if (size < 8 || size > 1024) {
        std::fprintf(stderr, "kiri-draw-icon: bad size %s\n", argv[1]);
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 64 the factor is 0.25, so an outline of 6 units comes out 1.5 pixels wide.
    painter.scale(size / 256.0, size / 256.0);
    // The order sets what covers what: the upright leaf lies over the tilted ones, and the box,
    // drawn last, hides the leaf bases behind its lid.
    DrawLeaf(painter, -48);
    DrawLeaf(painter, 48);
    DrawLeaf(painter, 0);
    DrawBox(painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "kiri-draw-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
