#pragma once
// Makes the kit known to QML, once per process (main thread, before the first engine loads a
// view): `import AmberMoxel.Kit` gives the singletons `Appearance`, `Colours` (the palette), `Motion`, `Kit`
// and `Pointer`, the drawn items (`SymbolIcon`, `DeskBackground`, `TabHintKeyItem`, `FlowLayout`,
// `RowsLayout`), the state objects (`CardKeys`, `SettingsSummaryLine`) and every component of
// the kit's QML folder (qrc:/ambermoxel/Kit/qml) by its file name.
namespace moxel::Kit {

void registerTypes();

}  // namespace moxel::Kit
