// Every text the window program shows of its own, in one place: the captions and instructions
// of the main window, its status texts and the text of the drop failure box. They are the
// message catalog's source texts (common/user_text.h); both views show them through the catalog
// of the user's language. The run's own texts (phases, warnings, the report) come from batch/.
#pragma once

#include "common/user_text.h"

namespace quillmark::app::texts {

using common::N_;

// A name, the same in every language.
inline constexpr char16_t kApplicationTitle[] = u"Quillmark";

// The controls' captions, as the window is laid out.
inline constexpr common::CatalogId kStatusInitial = N_(u"処理中…");
inline constexpr common::CatalogId kCancel = N_(u"キャンセル");
inline constexpr common::CatalogId kInstructionDrop =
    N_(u"emlファイルまたはフォルダーをドロップしてください。");
inline constexpr common::CatalogId kInstructionWhat =
    N_(u"emlファイルの日時を、メールの送信日付と同じ日時に変更します。");
inline constexpr common::CatalogId kInstructionArguments =
    N_(u"プログラムの引数にemlファイルまたはフォルダーを指定することもできます。");
inline constexpr common::CatalogId kIgnoreErrors = N_(u"エラーを無視して処理を続行する");
// clang-format off
inline constexpr common::CatalogId kIgnoreErrorsTip = N_(u"チェックを外すとエラーが発生した時にダイアログを表示します。チェックするとエラーを無視して処理を続行します。");
// clang-format on

// Names that assistive technology reads for the controls that show no caption.
inline constexpr common::CatalogId kAccessibleStatusPanel = N_(u"処理の状況");
inline constexpr common::CatalogId kAccessibleProgress = N_(u"進行状況");
inline constexpr common::CatalogId kAccessibleInstructions = N_(u"使い方");
inline constexpr common::CatalogId kAccessibleReport = N_(u"エラーの報告");

// Status texts set by the window itself (the run sets the others).
inline constexpr common::CatalogId kStatusSearching = N_(u"対象ファイルを検索します。");
inline constexpr common::CatalogId kStatusCancelled = N_(u"キャンセルされました。");

// The warning when the names of a drop cannot be read; a line feed and the reason follow.
inline constexpr common::CatalogId kDropFailed =
    N_(u"ドロップされたファイルのファイル名の取得に失敗しました。");
// The reason a dropped name cannot be read: it names no local file or folder (a web link, a
// file on another computer); %1 is the name.
inline constexpr common::CatalogId kNotALocalName =
    N_(u"ローカルのファイルまたはフォルダーではありません: %1");

}  // namespace quillmark::app::texts
