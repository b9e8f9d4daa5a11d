// The main window's fixed texts, shared by every window so that they stay byte for byte the
// same. UTF-8.
#pragma once

namespace palvo::formtext {

// The error report's caption: a blank between the two product words, unlike the window's.
inline constexpr char applicationTitle[] = "Palvo KVX for Windows eksport";
// The window caption before the version text; it ends in a blank.
inline constexpr char captionPrefix[] = "PalvoKVX for Windows eksport ";

// Captions of the controls.
inline constexpr char heading[] = "Eksport av samtalelogg";
inline constexpr char from[] = "Fra:";
inline constexpr char to[] = "Til:";
inline constexpr char find[] = "Finn";
inline constexpr char exportCaption[] = "Eksporter";
inline constexpr char closeCaption[] = "Lukk";
inline constexpr char archiveCaption[] = "Lag arkiv for overlevering (vedlegg, oversikt, søk)";

// The status panels before the first refresh, and the refresh's texts before each count.
inline constexpr const char* panelDesignTexts[] = {"Samtaler", "Meldinger", "Filer", ""};
inline constexpr const char* panelCountPrefixes[] = {
    "Samtaler: ", "Meldinger: ", "Filer: ", "Filer på server: "};

// Status messages of the last panel.
inline constexpr char storeFound[] = "Klar";
inline constexpr char storeMissing[] = "Finn database fil";
inline constexpr char storeOpened[] = "Klar!";
// Followed directly, without blank or colon, by the engine's message.
inline constexpr char openFailed[] = "Exception raised with message";

// The two choosing dialogs.
inline constexpr char storeFileName[] = "PalvoKVX.db";
inline constexpr char storeDialogTitle[] = "Velg annen PalvoKVX database fil";
inline constexpr char storeFilterDescription[] = "PalvoKVX database fil (*.db)";
inline constexpr char storeFilterPattern[] = "*.DB";
inline constexpr char folderDialogText[] = "Select a Directory";

// The question after an archive run; the archive's folder stands between the two.
inline constexpr char archiveMadeBefore[] = "Arkivet er laget i ";
inline constexpr char archiveMadeAfter[] = ". Vil du åpne oversikten nå?";
// After the folder where some attachments could not be copied; their number stands between.
inline constexpr char notCopiedBefore[] = ", men ";
inline constexpr char notCopiedAfter[] =
    " vedlegg kunne ikke kopieres (sidene viser hvilke og hvorfor)";
// What an archive run added, and what the archive keeps that the store no longer has; each
// followed by its number.
inline constexpr char archiveAdded[] = "Nye i arkivet: ";
inline constexpr char archiveKept[] = "Beholdt, ikke lenger i meldingslageret: ";
// Followed by the file that no program would open.
inline constexpr char cannotOpen[] = "Kan ikke åpne ";

} // namespace palvo::formtext
