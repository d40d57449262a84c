; The publisher's signing certificate in Trusted Publishers, so that Inventor
; loads the add-in without its security question, and taken out again only
; by the uninstall of the last installation that relies on it.
;
;   !insertmacro VantrelTrustPublisher   CERT THUMB SCOPE ID
;   !insertmacro VantrelUntrustPublisher CERT THUMB SCOPE ID
;
; CERT: the leaf certificate (DER) on the build machine, embedded here; THUMB:
; its SHA-1 in hex; SCOPE: CurrentUser (a per-user install) or LocalMachine
; (an all-users install); ID: this installation's name among those that rely
; on the certificate. Each installation is a value under
; <root>\Software\Vantrel\TrustedPublishers\<THUMB>; AddedByVantrel = 1 there
; says an installation added the certificate. A certificate that was in the
; store before is never added, so never removed. Registers $0-$7 are kept.

!include LogicLib.nsh

!define VANTREL_TRUST_KEY "Software\Vantrel\TrustedPublishers"
!define VANTREL_TRUST_ADDED "AddedByVantrel"

!macro _VantrelTrustScope SCOPE
  !undef /noerrors _VT_FLAGS
  !undef /noerrors _VT_ROOT
  !if "${SCOPE}" == "LocalMachine"
    !define _VT_FLAGS 0x20000 ; CERT_SYSTEM_STORE_LOCAL_MACHINE
    !define _VT_ROOT HKLM
  !else
    !define _VT_FLAGS 0x10000 ; CERT_SYSTEM_STORE_CURRENT_USER
    !define _VT_ROOT HKCU
  !endif
!macroend

; The certificate's bytes in memory: $2 the buffer, $1 its length; $3 the
; scope's Trusted Publishers store, 0 when it cannot be opened.
!macro _VantrelTrustOpen CERT
  InitPluginsDir
  File "/oname=$PLUGINSDIR\vantrel-publisher.cer" "${CERT}"
  FileOpen $0 "$PLUGINSDIR\vantrel-publisher.cer" r
  FileSeek $0 0 END $1
  FileSeek $0 0 SET
  System::Alloc $1
  Pop $2
  System::Call "kernel32::ReadFile(p r0, p r2, i r1, *i .r4, p 0)"
  FileClose $0
  ; CERT_STORE_PROV_SYSTEM_REGISTRY: the scope's own store in the registry,
  ; where a removal is written (through the system store's collection it
  ; was lost under Wine).
  System::Call "crypt32::CertOpenStore(p 13, i 0, p 0, i ${_VT_FLAGS}, w 'TrustedPublisher') p .r3"
!macroend

!macro _VantrelTrustClose
  ${If} $3 P<> 0
    ; CERT_STORE_CTRL_COMMIT, then closed even if a context were left.
    System::Call "crypt32::CertControlStore(p r3, i 0, i 4, p 0)"
    System::Call "crypt32::CertCloseStore(p r3, i 1)"
  ${EndIf}
  System::Free $2
  Delete "$PLUGINSDIR\vantrel-publisher.cer"
!macroend

!macro _VantrelTrustSave
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
!macroend

!macro _VantrelTrustRestore
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
!macroend

!macro VantrelTrustPublisher CERT THUMB SCOPE ID
  !insertmacro _VantrelTrustSave
  !insertmacro _VantrelTrustScope ${SCOPE}
  !insertmacro _VantrelTrustOpen "${CERT}"
  ${If} $3 P<> 0
    ; CERT_STORE_ADD_NEW: a certificate already there is left as it is.
    System::Call "crypt32::CertAddEncodedCertificateToStore(p r3, i 1, p r2, i r1, i 1, p 0) i .r5"
    ${If} $5 <> 0
      WriteRegDWORD ${_VT_ROOT} "${VANTREL_TRUST_KEY}\${THUMB}" "${VANTREL_TRUST_ADDED}" 1
    ${EndIf}
    WriteRegStr ${_VT_ROOT} "${VANTREL_TRUST_KEY}\${THUMB}" "${ID}" ""
  ${EndIf}
  !insertmacro _VantrelTrustClose
  !insertmacro _VantrelTrustRestore
!macroend

!macro VantrelUntrustPublisher CERT THUMB SCOPE ID
  !insertmacro _VantrelTrustSave
  !insertmacro _VantrelTrustScope ${SCOPE}
  DeleteRegValue ${_VT_ROOT} "${VANTREL_TRUST_KEY}\${THUMB}" "${ID}"
  ; Another installation that relies on it keeps it.
  StrCpy $6 0
  StrCpy $7 ""
  ${Do}
    EnumRegValue $5 ${_VT_ROOT} "${VANTREL_TRUST_KEY}\${THUMB}" $6
    ${IfThen} $5 == "" ${|} ${ExitDo} ${|}
    ${If} $5 != "${VANTREL_TRUST_ADDED}"
      StrCpy $7 "kept"
      ${ExitDo}
    ${EndIf}
    IntOp $6 $6 + 1
  ${Loop}
  ${If} $7 == ""
    ReadRegDWORD $5 ${_VT_ROOT} "${VANTREL_TRUST_KEY}\${THUMB}" "${VANTREL_TRUST_ADDED}"
    DeleteRegKey ${_VT_ROOT} "${VANTREL_TRUST_KEY}\${THUMB}"
    DeleteRegKey /ifempty ${_VT_ROOT} "${VANTREL_TRUST_KEY}"
    ${If} $5 = 1
      !insertmacro _VantrelTrustOpen "${CERT}"
      ${If} $3 P<> 0
        System::Call "crypt32::CertCreateCertificateContext(i 1, p r2, i r1) p .r6"
        ${If} $6 P<> 0
          ; CERT_FIND_EXISTING: the same certificate, byte for byte.
          System::Call "crypt32::CertFindCertificateInStore(p r3, i 1, i 0, i 0xD0000, p r6, p 0) p .r7"
          ${If} $7 P<> 0
            System::Call "crypt32::CertDeleteCertificateFromStore(p r7)"
          ${EndIf}
          System::Call "crypt32::CertFreeCertificateContext(p r6)"
        ${EndIf}
      ${EndIf}
      !insertmacro _VantrelTrustClose
    ${EndIf}
  ${EndIf}
  !insertmacro _VantrelTrustRestore
!macroend
