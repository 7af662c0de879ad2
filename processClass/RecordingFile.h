#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

// The recording file (".DB"): headerless records of one packet each, the packet as the receiver
// stored it with the operator's speed and gamma stamped into its header. A recording is split
// into parts after a whole frame once a part holds partBytes: X.DB, X_1.DB, X_2.DB, ...
// Pure functions shared by the recorder and the replay reader.
namespace RecordingFile {

// A part is closed after the frame that brings it to this many bytes (500 MiB).
constexpr quint64 partBytes = 524288000;
// Where the stamps go in a record's header (little-endian 32-bit floats).
constexpr int speedOffset = 100;
constexpr int gammaOffset = 168;
constexpr int frameSerialOffset = 20;

// The local path of a file URL from the front end's dialogs ("file:///home/x/a.DB" gives
// "/home/x/a.DB"); a text that is no URL is taken as a path already.
QString localPath(const QString &url);
// The same path in the file system's own bytes. An escaped byte that is no UTF-8 (%E9, as a
// dialog writes a name copied from another system) stays that byte.
QByteArray localPathBytes(const QString &url);

// Path of part `index` of the recording whose first part is firstPart: part 0 is firstPart
// itself, part N (N >= 1) is the first part's complete base name followed by "_N.DB" in the
// same directory. These are exactly the names the replay reader looks for.
QString partPath(const QString &firstPart, int index);

// The part number N of a file name that is exactly base + "_N.DB" (N in plain decimal: no
// sign, no leading zero, 1 up to the largest int), 0 for any other name. The names of the
// later parts partPath makes for a first part whose complete base name is base.
int laterPartIndex(const QByteArray &base, const QByteArray &name);
// The later parts (N >= 1, ascending) of the recording whose first part is firstPart under
// whose names a regular file stands, from one listing of the directory. Links are not
// followed: a link is nobody's part.
QList<int> existingLaterParts(const QString &firstPart);

// The parts the replay reads when the operator chooses the file `chosen` (a name, in the file
// system's bytes) in a directory whose regular files are `names`: base.DB (base being the
// chosen name up to its last '.'), or the chosen file itself when base.DB is not there; then
// base_1.DB, base_2.DB, ... as long as each exists, byte for byte. Names only, in reading order.
QList<QByteArray> partNames(const QByteArray &chosen, const QSet<QByteArray> &names);

// Whether the replay goes on from a part of partSize bytes to the file under the next part's
// name. The recorder closes a part only after the frame that brought it to partLimit bytes, so
// every part of a recording but its last holds at least that much: a shorter part is the last,
// whatever stands under the next name, and the files' times play no part in it. After a full
// part the next name is this recording's next part, also when its time says otherwise (parts
// copied one by one in another order). The program keeps partBytes; tests lower it on both
// sides.
bool continuesRecording(quint64 partSize, quint64 partLimit = partBytes);

// The frame serial number of a record (its header's frameSerialNum).
quint32 frameSerialOf(const uchar *record);
// Overwrites a record's speed and gamma with the operator's values.
void stamp(uchar *record, float speed, float gamma);

} // namespace RecordingFile
