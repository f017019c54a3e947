/*
 * Checks, on a real directory tree, how text typed into the directory dialog is sorted into a kind
 * of action with an absolute path, and how one directory is made. Each case goes through classify
 * with Cur as the current directory, so relative text resolves against it and the tree must exist
 * beforehand. Creation comes last because it changes the tree that the cases describe.
 */
#include "dialogs/DirSelectState.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <QDir>
#include <filesystem>
#include <gtest/gtest.h>

using kiri::dialogs::DirSelectState;
namespace fs = std::filesystem;

TEST(DirSelectState, WhatATypedPathLeadsTo) {
    kiri::test::TempDir temp;
    kiri::test::makeTree(temp.path(), {{"Cur/Sub/", ""}, {"Cur/file", "x"}});
    // The link's target does not exist, yet the name is taken. A test that follows links would
    // report it as missing, while the expected answer is NotADirectory.
    fs::create_symlink(temp / "gone", temp / "Cur" / "dangling");
    const QString cur = QString::fromStdString((temp / "Cur").string());
    using Kind = DirSelectState::TypedPath;
    const struct {
        QString text;
        Kind::Kind kind;
        QString path;
    } cases[] = {
        {"", Kind::Restore, ""},
        {cur + "/", Kind::PressOk, cur},
        {".", Kind::PressOk, cur},
        {"Sub", Kind::Move, cur + "/Sub"},
        {"Sub/../../Cur/Sub//", Kind::Move, cur + "/Sub"},
        {"~", Kind::Move, QDir::homePath()},
        {"file", Kind::NotADirectory, cur + "/file"},
        {"dangling", Kind::NotADirectory, cur + "/dangling"},
        {"sub", Kind::Missing, cur + "/sub"}, // case is kept: "sub" is not "Sub"
        {"New/Deeper", Kind::Missing, cur + "/New/Deeper"},
    };
    for (const auto& c : cases) {
        const auto typed = DirSelectState::classify(c.text, cur);
        EXPECT_EQ(typed.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(typed.path, c.path) << c.text.toStdString();
    }
    // One level only: a missing parent is not made on the way.
    EXPECT_FALSE(DirSelectState::createDirectory(cur + "/New/Deeper"));
    EXPECT_FALSE(DirSelectState::createDirectory(cur + "/Sub"));
    // Success here also shows that the failed attempt at New/Deeper left no New behind, since an
    // existing directory such as Sub is refused.
    EXPECT_TRUE(DirSelectState::createDirectory(cur + "/New"));
    EXPECT_TRUE(fs::is_directory(temp / "Cur" / "New"));
    EXPECT_EQ(DirSelectState::join("/", "a"), "/a");
    EXPECT_EQ(DirSelectState::join("/x", "a"), "/x/a");
}
