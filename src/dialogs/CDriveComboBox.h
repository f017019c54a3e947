#pragma once

#include "dialogs/VolumeList.h"

#include <QComboBox>
#include <QStyledItemDelegate>
#include <vector>

namespace kiri::dialogs {

// The drive box of the file and directory dialogs: one item per mounted
// volume, each with the picture of its kind.
class CDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CDriveComboBox(QWidget* parent = nullptr);

    // Refills the box with the mounted volumes.
    void fill();
    void setVolumes(std::vector<Volume> volumes);
    const std::vector<Volume>& volumes() const { return volumes_; }
    // The item of the volume whose mount point is `root`; -1 when none.
    int indexOfRoot(const QString& root) const;
    QString rootAt(int index) const;
    int pictureOf(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Volume> volumes_;
};

class DriveDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DriveDelegate(CDriveComboBox* box);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CDriveComboBox* box_;
};

} // namespace kiri::dialogs
