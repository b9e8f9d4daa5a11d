/*
 * Builds the edition a choice asks for, together with its output folder and, where needed, the
 * attachment copies it links to.
 */
#include "archive/Editions.h"

#include "export/ClassicEdition.h"
#include "export/ExportRun.h"

namespace palvo {

RunEdition::RunEdition(const EditionChoice& choice, const std::string& dbPath,
                       const std::string& outputPath, const Clock& clock) {
    switch (choice.kind) {
    case EditionChoice::Kind::classic:
        folder_ = exportFolderOf(outputPath);
        if (choice.withAttachments)
            copies_.emplace(dbPath, folder_);
        // The copies have to exist by now: the edition is handed a pointer to them, or null
        // without attachments.
        edition_ = std::make_unique<ClassicEdition>(
            dbPath, outputPath, clock, copies_ ? &*copies_ : nullptr, choice.withIndex);
        return;
    case EditionChoice::Kind::archive:
        folder_ = archiveFolderOf(outputPath);
        copies_.emplace(dbPath, folder_, true);
        auto archive =
            std::make_unique<ArchiveEdition>(dbPath, outputPath, choice.archive, *copies_);
        // Taken before the move empties the local pointer; edition_ stays the owner.
        archive_ = archive.get();
        edition_ = std::move(archive);
        return;
    }
}

} // namespace palvo
