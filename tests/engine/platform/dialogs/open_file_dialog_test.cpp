/*
 * Runs GetOpenFileNameA with an answer set in advance in place of a user, and checks the return
 * value, the name buffer and the offsets into it. The fixture makes a scratch folder with two
 * files the working directory, because the expected names are relative to it. Teardown clears the
 * answer and moves back. The last test opens no dialog: it compares the chooser's argument list
 * built from the same structure.
 */
#include "engine/platform/dialogs/open_file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/support/wav_fixture.h"

namespace {

// The viewer's "Load..." dialog, run inside a scratch working directory.
class OpenFileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
        std::filesystem::create_directory("Textures");
        std::ofstream("Textures/fire.bmp") << "BM";
        std::ofstream("Textures/ember.kxm") << "x";
        // Label and pattern are each ended by a zero, and the literal's own closing zero adds the
        // empty string that ends the list.
        dialog_.lpstrFilter = "Model Files (*.bmp)\0*.BMP\0";
        dialog_.lpstrInitialDir = "Textures";
        dialog_.lpstrTitle = "Load Model";
        dialog_.lpstrDefExt = "kxm";
        dialog_.lpstrFile = name_;
        dialog_.nMaxFile = sizeof name_;
        dialog_.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    }
    void TearDown() override {
        I3D::ResetOpenFileDialogAnswerForTests();
        std::filesystem::current_path(previous_);
    }

    test::ScratchFolder folder_;
    std::filesystem::path previous_;
    char name_[1024] = {};
    OPENFILENAMEA dialog_;
};

}  // namespace

TEST_F(OpenFileDialogTest, ChosenFileComesBackRelativeToTheWorkingDirectory) {
    I3D::AnswerOpenFileDialogsForTests((folder_.Path() / "Textures" / "fire.bmp").string());
    ASSERT_EQ(GetOpenFileNameA(&dialog_), TRUE);
    EXPECT_STREQ(name_, "Textures/fire.bmp");
    // "Textures/" is 9 characters long, so the file name starts at 9; "fire." adds 5, which puts
    // the extension at 14.
    EXPECT_EQ(dialog_.nFileOffset, 9);
    EXPECT_EQ(dialog_.nFileExtension, 14);
    EXPECT_EQ(std::filesystem::current_path(), folder_.Path());  // never moved
}

TEST_F(OpenFileDialogTest, NameWithoutExtensionTakesTheDefaultOne) {
    // The answer names no existing file by itself; with "kxm" added it names ember.kxm from SetUp,
    // which OFN_FILEMUSTEXIST requires.
    I3D::AnswerOpenFileDialogsForTests("Textures/ember");
    ASSERT_EQ(GetOpenFileNameA(&dialog_), TRUE);
    EXPECT_STREQ(name_, "Textures/ember.kxm");
}

TEST_F(OpenFileDialogTest, CancelMissingFileAndSmallBufferChooseNothing) {
    I3D::AnswerOpenFileDialogsForTests(std::nullopt);
    EXPECT_EQ(GetOpenFileNameA(&dialog_), FALSE);
    I3D::AnswerOpenFileDialogsForTests("Textures/none.bmp");
    EXPECT_EQ(GetOpenFileNameA(&dialog_), FALSE);
    I3D::AnswerOpenFileDialogsForTests("Textures/fire.bmp");
    dialog_.nMaxFile = 17;  // one short of the path and its zero
    EXPECT_EQ(GetOpenFileNameA(&dialog_), FALSE);
    EXPECT_STREQ(name_, "");
}

TEST_F(OpenFileDialogTest, WithoutAUserTheDialogIsCancelledAtOnce) {
    EXPECT_EQ(GetOpenFileNameA(&dialog_), FALSE);  // the tests switch dialogs off
    EXPECT_STREQ(name_, "");
}

TEST_F(OpenFileDialogTest, ChooserGetsTitleFolderAndFilterAsFixedArguments) {
    const auto args = I3D::FileChooserArguments(dialog_);
    ASSERT_TRUE(args);
    // The folder ends in a separator because of the empty last path component, so it is given as a
    // folder and not as a file. Each letter of *.BMP becomes a pair such as [Bb], which makes the
    // match ignore case.
    const std::vector<std::string> expected = {
        "zenity", "--file-selection", "--title=Load Model",
        "--filename=" + (folder_.Path() / "Textures" / "").string(),
        "--file-filter=Model Files (*.bmp) | *.[Bb][Mm][Pp]"};
    EXPECT_EQ(*args, expected);
}
