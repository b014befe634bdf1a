// Build-time tool: renders one SVG source of the artwork into a PNG of an exact
// size. Tokens such as @GLYPH@ in the source are replaced first, so that one
// drawing gives both the normal and the hot image of a button.
//   render_svg <source.svg> <out.png> <width> <height> [TOKEN=value ...]
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: render_svg <source.svg> <out.png> <width> <height> [TOKEN=value ...]\n");
        return 2;
    }
    // Text in the drawings needs the font database, which needs a GUI application;
    // no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int fakeArgc = 1;
    QGuiApplication app(fakeArgc, argv);

    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render_svg: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray svg = source.readAll();
    for (int i = 5; i < argc; ++i) {
        QByteArray pair(argv[i]);
        int eq = pair.indexOf('=');
        if (eq <= 0) continue;
        svg.replace("@" + pair.left(eq) + "@", pair.mid(eq + 1));
    }
    if (svg.contains("@")) {
        int at = svg.indexOf('@');
        std::fprintf(stderr, "render_svg: %s: unreplaced token near %s\n", argv[1], svg.mid(at, 20).constData());
        return 1;
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_svg: %s is not a valid SVG drawing\n", argv[1]);
        return 1;
    }
    int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "render_svg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
