#pragma once

#include <QString>

namespace kiri::app {

// Per-user instance slots: slot N is held by the copy of the program that
// holds an flock on the lock file "slotN.lock" in $XDG_RUNTIME_DIR/kiri/
// (else a directory of ours, kiri-UID, in the temporary directory). A copy
// that ends, or crashes, releases its slot with its descriptors. The lock
// descriptor is close-on-exec, so programs started from the window never
// hold a slot. The lock file names the settings file the copy uses, so that
// only the copies sharing one settings file decide which of them writes it.
class InstanceSlot {
public:
    // Takes the lowest free slot. `directory` empty: the default place.
    // `settingsFile`: the KIRI.INI this copy reads and writes.
    explicit InstanceSlot(const QString& directory = {}, const QString& settingsFile = {});
    ~InstanceSlot();
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;

    // Whether a slot was taken; false when the lock directory is unusable
    // (then InstanceNumber is 0 and no other copy is seen).
    bool IsHeld() const { return fd_ >= 0; }
    // The slot's number: the lowest that no running copy held.
    int InstanceNumber() const { return number_; }
    // Whether any other slot is held by a running copy.
    bool AnotherCopyRuns() const;
    // Whether another running copy uses the same settings file as this one
    // (a copy whose file is not known yet counts as one that does): the last
    // copy of a settings file is the one that writes it.
    bool AnotherCopySharesSettings() const;
    // Whether slot `number` is held by a running copy (this one included).
    bool SlotHeld(int number) const;

    const QString& directory() const { return directory_; }

    // $XDG_RUNTIME_DIR/kiri, else TMPDIR-or-/tmp + "/kiri-" + uid.
    static QString DefaultDirectory();

private:
    // The settings file another slot's copy recorded; empty when unknown.
    QByteArray RecordedSettings(int number) const;
    template <typename Test> bool AnotherHeldSlot(Test test) const;

    QString directory_;
    QByteArray settingsIdentity_;
    int fd_ = -1;
    int number_ = 0;
};

} // namespace kiri::app
