// Writes the app previews as <name>.webp into the folder given, for the build to pack. Runs on
// the offscreen platform; lossless WebP keeps the files the same from build to build.

#include "app_previews.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_previews <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto& preview : vesk::previews::paintPreviews()) {
        const QString path = out.filePath(preview.name + QStringLiteral(".webp"));
        QImageWriter writer(path, "webp");
        writer.setQuality(100); // lossless
        if (!writer.write(preview.image)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
