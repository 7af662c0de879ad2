/*
 * Reads fixed-length records from one part by their byte offset, keeping up to chunkRecords whole
 * records in one buffer so that consecutive record() calls mostly return pointers into memory.
 * open() clears the error state and records the size once; record() refills the buffer from the
 * asked offset through fill() whenever the record is not wholly inside it. The bytes behind a
 * returned pointer change at the next refill, and a read can come up short when the part has
 * shrunk since it was opened.
 */
#include "PartReader.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PartReader::PartReader(quint16 recordLength) : m_recordLength(recordLength) {}

PartReader::~PartReader()
{
    close();
}

bool PartReader::open(const QByteArray &path)
{
    close();
    m_error.clear();
    m_cutShort = false;
    // O_NONBLOCK keeps the open of a pipe from blocking; a pipe is then refused by the
    // regular-file check below.
    m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0) {
        m_error = qt_error_string(errno);
        close();
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        m_error = qt_error_string(EINVAL);
        close();
        return false;
    }
    m_size = quint64(status.st_size);
    return true;
}

void PartReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_chunkStart = m_chunkEnd = 0;
}

const uchar *PartReader::record(quint32 offset)
{
    const quint64 end = quint64(offset) + m_recordLength;
    if ((offset < m_chunkStart || end > m_chunkEnd) && !fill(offset))
        return nullptr;
    return m_chunk.get() + (offset - m_chunkStart);
}

bool PartReader::fill(quint32 offset)
{
    // The bound uses the size from open(): with record length 1000 and size 10500, offset 10000
    // ends at 11000 and fails, so a trailing partial record is never read.
    if (m_fd < 0 || quint64(offset) + m_recordLength > m_size)
        return false;
    const std::size_t chunkBytes = std::size_t(chunkRecords) * m_recordLength;
    if (!m_chunk)
        m_chunk.reset(new uchar[chunkBytes]);
    // Whole records only, up to the part's size when it was opened.
    const quint64 records = (m_size - offset) / m_recordLength;
    const std::size_t want = std::size_t(std::min<quint64>(records, chunkRecords)) * m_recordLength;
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(m_fd, m_chunk.get() + got, want - got, off_t(offset + got));
        if (n > 0) {
            got += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // pread returning 0 before want means end of file: the part shrank since open(), so
        // cutShort is set and the error text stays empty.
        m_cutShort = n == 0;
        m_error = n == 0 ? QString() : qt_error_string(errno);
        // An emptied range keeps the next record() from serving stale bytes.
        m_chunkStart = m_chunkEnd = 0;
        return false;
    }
    m_chunkStart = offset;
    m_chunkEnd = offset + want;
    return true;
}
