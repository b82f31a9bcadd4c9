#include "host/firmware_scan.h"

#include "platform/channels/usb_firmware_channel.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::host {

HostError makeFirmwareError(const QString& text)
{
    return HostError(QString::fromLatin1(firmwareErrorDomain), 1, text);
}

QString versionText(const FirmwareVersion& version)
{
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}

namespace {

const QString noCompatibleFirmware =
    QStringLiteral("No compatible firmware is bundled with this application.");

// Up to the first zero byte.
QByteArrayView textField(QByteArrayView header, qsizetype offset, qsizetype size)
{
    QByteArrayView field = header.sliced(offset, size);
    const qsizetype zero = field.indexOf('\0');
    return zero < 0 ? field : field.first(zero);
}

[[noreturn]] void throwPlatformError(const QByteArray& name, int error)
{
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    throw makeFirmwareError(QString::fromLocal8Bit(name) + QStringLiteral(": ") +
                            QString::fromLocal8Bit(text));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor()
    {
        if (_fd >= 0) {
            ::close(_fd); // an error while closing changes nothing of what was read
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

bool hasBinExtension(const QByteArray& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && name.sliced(dot + 1).toLower() == "bin";
}

bool isImageSize(int64_t size)
{
    return size >= minFirmwareImageSize && size <= maxFirmwareImageSize;
}

// Reads up to `limit` bytes; -1 with errno on failure.
qsizetype readUpTo(int fd, char* into, qsizetype limit)
{
    qsizetype total = 0;
    while (total < limit) {
        const ssize_t n = ::read(fd, into + total, size_t(limit - total));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    return total;
}

std::vector<QByteArray> listEntries(int dirFd, const QByteArray& folderName)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0) {
        throwPlatformError(folderName, errno);
    }
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        const int error = errno;
        ::close(listFd);
        throwPlatformError(folderName, error);
    }
    std::vector<QByteArray> names;
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith('.')) { // hidden entries, and "." and ".."
            names.push_back(name);
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        throwPlatformError(folderName, error);
    }
    // Sorted, so that of two images with the same version the same one wins every time.
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray readWholeImage(int dirFd, const QByteArray& name)
{
    FileDescriptor fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        throwPlatformError(name, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throwPlatformError(name, errno);
    }
    if (!S_ISREG(info.st_mode) || !isImageSize(info.st_size)) {
        throw makeFirmwareError(noCompatibleFirmware); // replaced since it was checked
    }
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    const qsizetype n = readUpTo(fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
        throwPlatformError(name, errno);
    }
    bytes.truncate(n);
    if (!acceptedImageVersion(
            QByteArrayView(bytes).first(std::min<qsizetype>(n, firmwareHeaderReadSize)))) {
        throw makeFirmwareError(noCompatibleFirmware);
    }
    return bytes;
}

} // namespace

bool isNewerVersion(const FirmwareVersion& candidate, const FirmwareVersion& best)
{
    return candidate > best;
}

std::optional<FirmwareVersion> acceptedImageVersion(QByteArrayView header)
{
    if (header.size() != firmwareHeaderReadSize || uint8_t(header[0]) != 0xE9) {
        return std::nullopt;
    }
    // Application description magic word 0xABCD5432, little-endian.
    if (header.sliced(32, 4) != QByteArrayView("\x32\x54\xCD\xAB", 4)) {
        return std::nullopt;
    }
    if (textField(header, 80, 32) != QByteArrayView(firmwareProjectName)) {
        return std::nullopt;
    }
    return parseImageVersion(QString::fromUtf8(textField(header, 48, 32)));
}

ChannelValue scanBundledFirmware(const QString& folder, const QString& moduleVersion,
                                 bool wantBytes)
{
    auto best = parseImageVersion(moduleVersion);
    if (!best) {
        throw makeFirmwareError(QStringLiteral("Unknown module firmware version."));
    }
    const QByteArray folderName = folder.toLocal8Bit();
    FileDescriptor dirFd(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) {
        if (errno == ENOENT) {
            throw makeFirmwareError(noCompatibleFirmware);
        }
        throwPlatformError(folderName, errno);
    }
    std::optional<QByteArray> bestImage;
    bool accepted = false;
    for (const QByteArray& name : listEntries(dirFd.get(), folderName)) {
        if (!hasBinExtension(name)) {
            continue;
        }
        struct stat info {};
        // Not following links: an entry that points elsewhere is never read.
        if (::fstatat(dirFd.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            throwPlatformError(name, errno);
        }
        if (!S_ISREG(info.st_mode) || !isImageSize(info.st_size)) {
            continue;
        }
        FileDescriptor fd(
            ::openat(dirFd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) {
            throwPlatformError(name, errno);
        }
        char header[firmwareHeaderReadSize];
        const qsizetype n = readUpTo(fd.get(), header, firmwareHeaderReadSize);
        if (n < 0) {
            throwPlatformError(name, errno);
        }
        const auto version = acceptedImageVersion(QByteArrayView(header, n));
        if (!version) {
            continue;
        }
        accepted = true;
        if (isNewerVersion(*version, *best)) {
            best = version;
            bestImage = name;
        }
    }
    if (!accepted) {
        throw makeFirmwareError(noCompatibleFirmware);
    }
    if (wantBytes) {
        return usb_firmware::FindFirmware::encodeResult(
            bestImage ? std::optional(readWholeImage(dirFd.get(), *bestImage)) : std::nullopt);
    }
    return usb_firmware::NewerFirmwareVersion::encodeResult(
        bestImage ? std::optional(versionText(*best)) : std::nullopt);
}

} // namespace vesk::host
