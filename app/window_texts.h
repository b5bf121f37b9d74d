// Every text the window program shows of its own, in one place: the captions and instructions
// of the main window, its status texts and the text of the drop failure box. Both views take
// their texts from here; the run's own texts (phases, warnings, the report) come from batch/.
#pragma once

namespace quillmark::app::texts {

inline constexpr char16_t kApplicationTitle[] = u"Quillmark";

// The controls' captions, as the window is laid out.
inline constexpr char16_t kStatusInitial[] = u"処理中…";
inline constexpr char16_t kCancel[] = u"キャンセル";
inline constexpr char16_t kInstructionDrop[] =
    u"emlファイルまたはフォルダーをドロップしてください。";
inline constexpr char16_t kInstructionWhat[] =
    u"emlファイルの日時を、メールの送信日付と同じ日時に変更します。";
inline constexpr char16_t kInstructionArguments[] =
    u"プログラムの引数にemlファイルまたはフォルダーを指定することもできます。";
inline constexpr char16_t kIgnoreErrors[] = u"エラーを無視して処理を続行する";
inline constexpr char16_t kIgnoreErrorsTip[] =
    u"チェックを外すとエラーが発生した時にダイアログを表示します。"
    u"チェックするとエラーを無視して処理を続行します。";

// Names that assistive technology reads for the controls that show no caption.
inline constexpr char16_t kAccessibleStatusPanel[] = u"処理の状況";
inline constexpr char16_t kAccessibleProgress[] = u"進行状況";
inline constexpr char16_t kAccessibleInstructions[] = u"使い方";
inline constexpr char16_t kAccessibleReport[] = u"エラーの報告";

// Status texts set by the window itself (the run sets the others).
inline constexpr char16_t kStatusSearching[] = u"対象ファイルを検索します。";
inline constexpr char16_t kStatusCancelled[] = u"キャンセルされました。";

// The warning when the names of a drop cannot be read; a line feed and the reason follow.
inline constexpr char16_t kDropFailed[] =
    u"ドロップされたファイルのファイル名の取得に失敗しました。";
// The reason a dropped name cannot be read: it names no local file or folder (a web link, a
// file on another computer); the name follows.
inline constexpr char16_t kNotALocalName[] = u"ローカルのファイルまたはフォルダーではありません: ";

}  // namespace quillmark::app::texts
