-- What wixl 0.101 does not emit from quillmark.wxs, applied by scripts/make-msi with msibuild, one
-- statement a line (lines starting with "--" are comments). `msiinfo export` shows the result.
--
-- QmMsiSettings carries the keys: HideTarget (0x2000) keeps its CustomActionData out of the log.
-- 11265 = DLL in the Binary table (1), in the script (0x400), not impersonated (0x800), hidden.
UPDATE `CustomAction` SET `Type` = 11265 WHERE `Action` = 'QmMsiSettings'
-- A rollback action: 1, its return ignored (0x40), rollback (0x100), in the script, not
-- impersonated.
UPDATE `CustomAction` SET `Type` = 3393 WHERE `Action` = 'QmMsiInstallRollback'
UPDATE `CustomAction` SET `Type` = 3393 WHERE `Action` = 'QmMsiFolderRollback'
-- The event source's message file is REG_EXPAND_SZ ("#%").
UPDATE `Registry` SET `Value` = '#%[INSTALLDIR]Quillmark.exe' WHERE `Registry` = 'EventMessageFile'
-- Older versions: both ends included (768), features migrated (1). Attributes is part of the
-- table's key, so the row is replaced; @VERSION@ is the package's version, @UPGRADE_CODE@ its
-- UpgradeCode.
DELETE FROM `Upgrade` WHERE `ActionProperty` = 'OLDERFOUND'
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{@UPGRADE_CODE@}', '0.0.0.0', '@VERSION@', 769, 'OLDERFOUND')
-- Public properties reach the installation's server side also in a managed (Group Policy)
-- installation.
UPDATE `Property` SET `Value` = 'NEWERFOUND;OLDERFOUND;INSTALLDIR;SETTINGS;COLLECT_KEY;LOG_KEY;INFOQRY_APPID;URL_D;URL_YKP;CA_BUNDLE;LOCAL_CLIENT_URL;PROXY;PURGE' WHERE `Property` = 'SecureCustomProperties'
-- Windows 7 SP1 or later (an installed product can still be repaired or removed); refused with
-- this message and exit status 1603 before anything is done. Windows Installer checks it early.
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('Installed OR VersionNT > 601 OR (VersionNT = 601 AND ServicePackLevel >= 1)', 'Quillmark needs Windows 7 with Service Pack 1 or a later Windows. Setup made no changes.')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('LaunchConditions', '', 100)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('LaunchConditions', '', 100)
