; The texts setup shows a person, in English and Simplified Chinese (chosen by the system's UI
; language in .onInit). makensis warns about a text missing in one language, and the build makes
; its warnings errors. The silent path's messages are not here: they stay English for the tools
; that read them.

!macro Text NAME ENGLISH CHINESE
  LangString ${NAME} ${LANG_ENGLISH} "${ENGLISH}"
  LangString ${NAME} ${LANG_SIMPCHINESE} "${CHINESE}"
!macroend

; Welcome and finish pages.
!insertmacro Text WelcomeText \
  "This installs $(^NameDA) on this computer.$\r$\n$\r$\nQuillmark collects invoice data from the invoicing client on this PC and uploads it to the tax-invoice cloud. It runs as a scheduled task in the background, without a window.$\r$\n$\r$\nSetup asks for the collection key, the log key, the query AppID and the addresses of the two services: your service provider gives them.$\r$\n$\r$\n$_CLICK" \
  "此程序将在这台电脑上安装 $(^NameDA)。$\r$\n$\r$\nQuillmark 从本机的开票软件收集发票数据并上传到税务发票云平台。它作为计划任务在后台运行，没有窗口。$\r$\n$\r$\n安装时需要填写采集密钥、日志密钥、配置查询 AppID 和两个服务地址，请向服务商索取。$\r$\n$\r$\n$_CLICK"
!insertmacro Text FinishText \
  "Quillmark is installed in $INSTDIR.$\r$\n$\r$\n$FinishTaskText$\r$\n$\r$\nThe check runs Quillmark --check: it tries the settings, the invoicing client and the connections without collecting anything, and shows its report on this page." \
  "Quillmark 已安装到 $INSTDIR。$\r$\n$\r$\n$FinishTaskText$\r$\n$\r$\n检查会运行 Quillmark --check：检查设置、开票软件和网络连接，不采集任何数据，并在本页显示报告。"
!insertmacro Text FinishTaskSystem \
  "The scheduled task $\"Quillmark$\" collects 2 minutes after each logon and every hour." \
  "计划任务“Quillmark”会在每次登录 2 分钟后以及每小时采集一次。"
!insertmacro Text FinishTaskLogon \
  "The scheduled task $\"Quillmark$\" collects at each logon." \
  "计划任务“Quillmark”会在每次登录时采集一次。"
!insertmacro Text CheckOption "&Check this installation" "检查此安装(&C)"
; The font of the check's report: fixed-width, with the Chinese of the report.
!insertmacro Text ReportFont "Courier New" "NSimSun"

; The settings page: each setting's label, the form of its value, and the form said in full when
; a value is refused.
!insertmacro Text SettingsTitle "Settings" "部署设置"
!insertmacro Text SettingsSubtitle \
  "The values your service provider gave for this PC. Optional ones may stay empty." \
  "请填写服务商提供的设置。标为“可选”的可以留空。"
!insertmacro Text LabelCollectKey "Collection key" "采集密钥"
!insertmacro Text LabelLogKey "Log key" "日志密钥"
!insertmacro Text LabelAppId "Query AppID" "配置查询 AppID"
!insertmacro Text LabelUrlD "Collection service" "采集服务地址"
!insertmacro Text LabelUrlYkp "Log service" "日志服务地址"
!insertmacro Text LabelCaBundle "CA certificates" "CA 证书文件"
!insertmacro Text LabelLocalClient "Local client" "本地客户端地址"
!insertmacro Text LabelProxy "Proxy" "代理服务器"
!insertmacro Text HintKey "39 Base64 characters" "39 个 Base64 字符"
!insertmacro Text HintAppId "32 lower-case hex digits" "32 位小写十六进制"
!insertmacro Text HintUrl "https://host[:port]" "https://主机[:端口]"
!insertmacro Text HintCaBundle "Optional: a PEM file" "可选，PEM 文件"
!insertmacro Text HintLocalClient "Optional: http://host:port" "可选，http://主机:端口"
!insertmacro Text HintProxy "Optional: http://host:port" "可选，http://主机:端口"
!insertmacro Text FormKey \
  "39 Base64 characters (A-Z, a-z, 0-9, + and /)" \
  "39 个 Base64 字符（A-Z、a-z、0-9、+ 和 /）"
!insertmacro Text FormAppId \
  "32 lower-case hexadecimal characters (0-9 and a-f)" \
  "32 位小写十六进制字符（0-9 和 a-f）"
!insertmacro Text FormUrl \
  "an https address such as https://host or https://host:port (the services speak HTTPS only), without spaces" \
  "https://主机 或 https://主机:端口 形式的地址（服务只接受 https），不含空格"
!insertmacro Text FormCaBundle \
  "the full path of an existing PEM file, such as C:\certs\ca.pem" \
  "已存在的 PEM 文件的完整路径，例如 C:\certs\ca.pem"
!insertmacro Text FormLocalClient \
  "an address such as http://127.0.0.1:8100 (the local client speaks plain HTTP), without spaces" \
  "http://主机:端口 形式的地址，例如 http://127.0.0.1:8100（本地客户端只用 http），不含空格"
!insertmacro Text FormProxy \
  "a proxy address such as http://proxy:3128, socks5://proxy:1080 or socks5h://proxy:1080" \
  "代理地址，例如 http://proxy:3128、socks5://proxy:1080 或 socks5h://proxy:1080"
; A refused value: <Missing1><label><Missing2><hint><Missing3>, <Malformed1><label>...
!insertmacro Text Missing1 "Please fill in $\"" "请填写“"
!insertmacro Text Missing2 "$\" (" "”（"
!insertmacro Text Missing3 ")." "）。"
!insertmacro Text Malformed1 "$\"" "“"
!insertmacro Text Malformed2 "$\" is not valid: it must be " "”的格式不对，应为"
!insertmacro Text Malformed3 "." "。"
!insertmacro Text BrowseButton "Browse..." "浏览..."
!insertmacro Text CaBundleFilter \
  "Certificates (*.pem;*.crt;*.cer)|*.pem;*.crt;*.cer|All files (*.*)|*.*" \
  "证书文件 (*.pem;*.crt;*.cer)|*.pem;*.crt;*.cer|所有文件 (*.*)|*.*"

; The folder page's refusals ($FolderCheckCode: the system's error code).
!insertmacro Text FolderNotOurs \
  "The folder $INSTDIR holds files that are not Quillmark's. Choose a new or empty folder." \
  "文件夹 $INSTDIR 中有不属于 Quillmark 的文件。请选择一个新的或空的文件夹。"
!insertmacro Text FolderIsFile \
  "$INSTDIR is a file, not a folder." \
  "$INSTDIR 是一个文件，不是文件夹。"
!insertmacro Text FolderIsRoot \
  "$INSTDIR is the root of a drive or a link. Choose a folder of its own, such as C:\Quillmark." \
  "$INSTDIR 是驱动器的根目录或链接。请选择一个单独的文件夹，例如 C:\Quillmark。"
!insertmacro Text FolderExists \
  "The folder $INSTDIR exists already, and it is not the Quillmark installation of this computer. Setup installs only into a folder it creates, since whoever made this one could change what Quillmark runs and reads. Remove the folder, or choose one that does not exist yet." \
  "文件夹 $INSTDIR 已经存在，并且不是这台电脑上的 Quillmark 安装。安装程序只安装到它自己创建的文件夹中，因为创建这个文件夹的人可以更改 Quillmark 运行和读取的内容。请删除该文件夹，或选择一个尚不存在的文件夹。"
!insertmacro Text FolderChangeable \
  "The folder $INSTDIR cannot be protected: an account other than the administrators could change it or a folder above it. Choose a folder that only administrators can change, such as the default. The details:" \
  "无法保护文件夹 $INSTDIR：管理员以外的帐户可以更改它或它上层的文件夹。请选择只有管理员可以更改的文件夹，例如默认文件夹。详细信息（英文）："
!insertmacro Text FolderUnreadable \
  "Cannot examine the folder $INSTDIR (error $FolderCheckCode)." \
  "无法检查文件夹 $INSTDIR（错误 $FolderCheckCode）。"

; Above a failure's reason (English, as the silent path logs it) when it is shown.
!insertmacro Text FailureLead "Cannot continue:$\r$\n$\r$\n" "无法继续，原因如下（英文）：$\r$\n$\r$\n"

; What setup refuses before its pages.
!insertmacro Text NeedsWindows7 "Quillmark needs Windows 7 with Service Pack 1 or a later Windows." "Quillmark 需要 Windows 7 SP1 或更高版本的 Windows。"
!insertmacro Text NeedsAdminInstall \
  "Administrator rights are needed to install Quillmark." \
  "安装 Quillmark 需要管理员权限。"
!insertmacro Text NeedsAdminUninstall \
  "Administrator rights are needed to uninstall Quillmark." \
  "卸载 Quillmark 需要管理员权限。"
!insertmacro Text NewerInstalled \
  "Quillmark $0 is installed, newer than this setup's ${VERSION}. Setup made no changes: to install this version, uninstall the newer one first." \
  "已安装的 Quillmark $0 比本安装程序的 ${VERSION} 新，安装程序没有做任何更改。如需安装此版本，请先卸载新版本。"
!insertmacro Text MsiInstalled \
  "Quillmark is installed from its MSI package on this computer. Setup made no changes: update or remove it with the MSI package (msiexec), or remove it before using this setup program." \
  "这台电脑上的 Quillmark 是用 MSI 安装包安装的，安装程序没有做任何更改。请用 MSI 安装包（msiexec）升级或卸载它，或先卸载后再使用本安装程序。"
!insertmacro Text ServiceAccount \
  "This setup program does not run as SYSTEM or a service account. Deployment tools (Group Policy, SCCM, Intune) install the MSI package, Quillmark-${VERSION}.msi, instead. Setup made no changes." \
  "本安装程序不以 SYSTEM 或服务帐户运行。部署工具（组策略、SCCM、Intune）请改用 MSI 安装包 Quillmark-${VERSION}.msi。安装程序没有做任何更改。"
!insertmacro Text ServiceAccountUninstall \
  "As SYSTEM or a service account, the uninstaller runs only through uninstall.exe, the command of the Apps entry. Nothing was removed." \
  "以 SYSTEM 或服务帐户运行时，卸载程序只能通过 uninstall.exe（“应用”中记录的卸载命令）运行。没有删除任何内容。"
!insertmacro Text NoInstallation \
  "There is no Quillmark installation in $INSTDIR." \
  "$INSTDIR 中没有 Quillmark 的安装。"

; The progress page's lines.
!insertmacro Text DetailProtecting \
  "Protecting $INSTDIR: only administrators may change it" \
  "正在设置 $INSTDIR 的权限：只有管理员可以更改"
!insertmacro Text DetailStopping \
  "Ending the agent running from $INSTDIR, if any" \
  "正在结束从 $INSTDIR 运行的 Quillmark（如有）"
!insertmacro Text DetailSettings \
  "Writing quillmark.ini (Administrators and SYSTEM only)" \
  "正在写入 quillmark.ini（仅 Administrators 和 SYSTEM 可以读取）"
!insertmacro Text DetailTask \
  "Registering the scheduled task ${TASK_NAME} ($TaskKind)" \
  "正在注册计划任务 ${TASK_NAME}（$TaskKind）"

; The check of the finish page: its banner, the report's first line by how it ended, and why it
; could not run.
!insertmacro Text CheckRunning \
  "Checking the installation, please wait..." \
  "正在检查安装，请稍候..."
!insertmacro Text CheckOk \
  "Quillmark installation check: everything the collection run needs is in order." \
  "Quillmark 安装检查：一切正常，采集所需的都已就绪。"
!insertmacro Text CheckProblems \
  "Quillmark installation check: problems found. See the items marked PROBLEM below." \
  "Quillmark 安装检查：发现问题，请处理下面标为“异常”的各项。"
; The language the agent writes the check's report in (its QUILLMARK_LANG): setup's own, which a
; person may have chosen other than the system's.
!insertmacro Text CheckLanguage "en" "zh_CN"
!insertmacro Text CheckFailed \
  "Quillmark installation check: the check did not end normally, exit status" \
  "Quillmark 安装检查：检查没有正常结束，退出状态"
!insertmacro Text CheckTimedOut \
  "Quillmark installation check: the check did not end within ${CHECK_TIMEOUT_MINUTES} minutes and was stopped. What it printed until then:" \
  "Quillmark 安装检查：检查在 ${CHECK_TIMEOUT_MINUTES} 分钟内没有结束，已被终止。以下是此前的输出："
!insertmacro Text CheckNotRun \
  "The installation check could not be run (error $0)." \
  "无法运行安装检查（错误 $0）。"
