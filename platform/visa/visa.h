/* The VISA C API as the framework uses it: types, status codes, attributes,
 * events and the functions, with the names and values of the VISA standard.
 * Written for this project; both backends of platform/visa implement it. */
#ifndef TOLVEX_PLATFORM_VISA_H
#define TOLVEX_PLATFORM_VISA_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Types ------------------------------------------------------------ */

typedef unsigned int ViUInt32;
/* The 32-bit types build on int because long is 64 bits wide on LP64 systems. */
typedef ViUInt32* ViPUInt32;
typedef signed int ViInt32;
typedef ViInt32* ViPInt32;
typedef unsigned long long ViUInt64;
typedef signed long long ViInt64;
typedef unsigned short ViUInt16;
typedef ViUInt16* ViPUInt16;
typedef signed short ViInt16;
typedef ViInt16* ViPInt16;
typedef unsigned char ViUInt8;
typedef ViUInt8* ViPUInt8;
typedef signed char ViInt8;
/* Plain char, so string literals fit ViConstString without a cast; raw data uses the unsigned
   ViByte instead. */
typedef char ViChar;
typedef ViChar* ViPChar;
typedef unsigned char ViByte;
typedef ViByte* ViPByte;
typedef void* ViAddr;
typedef ViAddr* ViPAddr;
typedef double ViReal64;
/* Sixteen bits wide, unlike a C++ bool: a variable that receives a boolean attribute through the
   void pointer of viGetAttribute must have this type. */
typedef ViUInt16 ViBoolean;
typedef ViBoolean* ViPBoolean;

typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViPByte ViBuf;
typedef ViPByte ViPBuf;
typedef const ViByte* ViConstBuf;

/* Signed, because the sign carries the outcome: negative is an error, zero plain success, positive
   a success with extra information. */
typedef ViInt32 ViStatus;
typedef ViUInt32 ViVersion;
/* Sessions, find lists and events are aliases of this one integer type, so viClose takes each of
   them, but the compiler does not notice when one kind is passed for another. */
typedef ViUInt32 ViObject;
typedef ViObject* ViPObject;
typedef ViObject ViSession;
typedef ViSession* ViPSession;
typedef ViUInt32 ViAttr;
typedef ViObject ViFindList;
typedef ViFindList* ViPFindList;
typedef ViObject ViEvent;
typedef ViEvent* ViPEvent;
typedef ViUInt32 ViEventType;
typedef ViUInt32 ViEventFilter;
typedef ViUInt32 ViAccessMode;
typedef ViUInt32 ViKeyId;
typedef ViUInt32 ViJobId;

/* The attribute value carried by viSetAttribute is as wide as a pointer on
 * 64-bit builds, so that pointer-sized attributes fit. */
#if defined(__LP64__) || defined(_WIN64)
typedef ViUInt64 ViAttrState;
#else
typedef ViUInt32 ViAttrState;
#endif

/* A plain function pointer, so an object can only reach the handler through userHandle, the value
   given to viInstallHandler. */
typedef ViStatus (*ViHndlr)(ViSession vi, ViEventType eventType, ViEvent event, ViAddr userHandle);

/* ---- General values --------------------------------------------------- */

#define VI_NULL 0
#define VI_TRUE ((ViBoolean)1)
#define VI_FALSE ((ViBoolean)0)
/* Size of the buffer a caller provides for a resource descriptor, terminator included. The desc[]
   parameters are mere pointers, so the callee cannot check it. */
#define VI_FIND_BUFLEN 256
/* Twelve bits major, twelve bits minor and eight bits sub-minor version: 0x005, 0x008 and 0x00
   make 5.8.0. */
#define VI_SPEC_VERSION 0x00500800UL

#define VI_TMO_IMMEDIATE 0UL
/* A marker and not a number of milliseconds; it has to be tested for before a timeout is used in
   arithmetic. */
#define VI_TMO_INFINITE 0xFFFFFFFFUL

#define VI_NO_LOCK 0UL
#define VI_EXCLUSIVE_LOCK 1UL
#define VI_SHARED_LOCK 2UL
/* A separate bit that can be combined with a lock mode: exclusive lock plus stored configuration
   is 1 | 4 = 5. */
#define VI_LOAD_CONFIG 4UL

/* Zero cannot stand for "none", since it is a valid secondary address. */
#define VI_NO_SEC_ADDR 0xFFFF
/* These markers need a signed variable: held in a ViUInt16, -1 becomes 65535 and no longer
   compares equal. */
#define VI_UNKNOWN_LA (-1)
#define VI_UNKNOWN_SLOT (-1)
#define VI_UNKNOWN_LEVEL (-1)

#define VI_INTF_GPIB 1
#define VI_INTF_VXI 2
#define VI_INTF_GPIB_VXI 3
#define VI_INTF_ASRL 4
#define VI_INTF_PXI 5
#define VI_INTF_TCPIP 6
#define VI_INTF_USB 7

#define VI_PROT_NORMAL 1
#define VI_PROT_FDC 2
#define VI_PROT_HS488 3
#define VI_PROT_4882_STRS 4
#define VI_PROT_USBTMC_VENDOR 5

#define VI_FLUSH_ON_ACCESS 1
#define VI_FLUSH_WHEN_FULL 2
#define VI_FLUSH_DISABLE 3

/* Single bits for the mask of viFlush, which may be joined: discarding the read buffer and sending
   out the write buffer is 4 | 2 = 6. */
#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
#define VI_READ_BUF_DISCARD 4
#define VI_WRITE_BUF_DISCARD 8
#define VI_IO_IN_BUF 16
#define VI_IO_OUT_BUF 32
#define VI_IO_IN_BUF_DISCARD 64
#define VI_IO_OUT_BUF_DISCARD 128

/* Mechanisms are bits too, so queue and handler together are 3; VI_ALL_MECH sets every bit of the
   16-bit parameter. */
#define VI_QUEUE 1
#define VI_HNDLR 2
#define VI_SUSPEND_HNDLR 4
#define VI_ALL_MECH 0xFFFF
/* A literal 0, so it also converts to a null ViHndlr when passed as the handler. */
#define VI_ANY_HNDLR 0

/* The special trigger values are negative to stay clear of the line numbers, which start at 0; a
   trigger id therefore needs a signed type. */
#define VI_TRIG_ALL (-2)
#define VI_TRIG_SW (-1)
#define VI_TRIG_TTL0 0
#define VI_TRIG_TTL1 1
#define VI_TRIG_TTL2 2
#define VI_TRIG_TTL3 3
#define VI_TRIG_TTL4 4
#define VI_TRIG_TTL5 5
#define VI_TRIG_TTL6 6
#define VI_TRIG_TTL7 7
/* ECL lines continue after the eight TTL lines: TTL line n has the value n, ECL line n the value 8
   + n. */
#define VI_TRIG_ECL0 8
#define VI_TRIG_ECL1 9
#define VI_TRIG_PANEL_IN 27
#define VI_TRIG_PANEL_OUT 28

#define VI_TRIG_PROT_DEFAULT 0
#define VI_TRIG_PROT_ON 1
#define VI_TRIG_PROT_OFF 2
#define VI_TRIG_PROT_SYNC 5
#define VI_TRIG_PROT_RESERVE 6
#define VI_TRIG_PROT_UNRESERVE 7

#define VI_GPIB_REN_DEASSERT 0
#define VI_GPIB_REN_ASSERT 1
#define VI_GPIB_REN_DEASSERT_GTL 2
#define VI_GPIB_REN_ASSERT_ADDRESS 3
#define VI_GPIB_REN_ASSERT_LLO 4
#define VI_GPIB_REN_ASSERT_ADDRESS_LLO 5
#define VI_GPIB_REN_ADDRESS_GTL 6

#define VI_STATE_ASSERTED 1
#define VI_STATE_UNASSERTED 0
/* Neither asserted nor unasserted, so a line state must not be tested as a plain true or false: -1
   would count as true. */
#define VI_STATE_UNKNOWN (-1)

/* Serial line values. */
#define VI_ASRL_PAR_NONE 0
#define VI_ASRL_PAR_ODD 1
#define VI_ASRL_PAR_EVEN 2
#define VI_ASRL_PAR_MARK 3
#define VI_ASRL_PAR_SPACE 4

/* Stop bits times ten, which lets 1.5 be written as the integer 15. */
#define VI_ASRL_STOP_ONE 10
#define VI_ASRL_STOP_ONE5 15
#define VI_ASRL_STOP_TWO 20

#define VI_ASRL_FLOW_NONE 0
/* Flow control values are bits: 3 means XON/XOFF together with RTS/CTS. The parity values above
   and the end modes below are plain alternatives. */
#define VI_ASRL_FLOW_XON_XOFF 1
#define VI_ASRL_FLOW_RTS_CTS 2
#define VI_ASRL_FLOW_DTR_DSR 4

#define VI_ASRL_END_NONE 0
#define VI_ASRL_END_LAST_BIT 1
#define VI_ASRL_END_TERMCHAR 2
#define VI_ASRL_END_BREAK 3

/* ---- Completion and warning codes ------------------------------------- */

#define VI_SUCCESS 0L
/* The codes of this group are positive, so a call succeeded when its status is >= VI_SUCCESS;
   comparing for equality would treat these results as failures. */
#define VI_SUCCESS_EVENT_EN 0x3FFF0002L
#define VI_SUCCESS_EVENT_DIS 0x3FFF0003L
#define VI_SUCCESS_QUEUE_EMPTY 0x3FFF0004L
#define VI_SUCCESS_TERM_CHAR 0x3FFF0005L
/* The read filled the requested count without meeting an end, so more of the message may still be
   waiting for the next read. */
#define VI_SUCCESS_MAX_CNT 0x3FFF0006L
#define VI_WARN_QUEUE_OVERFLOW 0x3FFF000CL
#define VI_WARN_CONFIG_NLOADED 0x3FFF0077L
/* The open succeeded although the device did not respond; the session exists and has to be closed
   like any other. */
#define VI_SUCCESS_DEV_NPRESENT 0x3FFF007DL
#define VI_SUCCESS_TRIG_MAPPED 0x3FFF007EL
#define VI_SUCCESS_QUEUE_NEMPTY 0x3FFF0080L
#define VI_WARN_NULL_OBJECT 0x3FFF0082L
#define VI_WARN_NSUP_ATTR_STATE 0x3FFF0084L
#define VI_WARN_UNKNOWN_STATUS 0x3FFF0085L
#define VI_WARN_NSUP_BUF 0x3FFF0088L
/* Returned by a handler to keep the handlers after it in the chain from being called for this
   event. */
#define VI_SUCCESS_NCHAIN 0x3FFF0098L
#define VI_SUCCESS_NESTED_SHARED 0x3FFF0099L
#define VI_SUCCESS_NESTED_EXCLUSIVE 0x3FFF009AL
#define VI_SUCCESS_SYNC 0x3FFF009BL
#define VI_WARN_EXT_FUNC_NIMPL 0x3FFF00A9L

/* ---- Error codes ------------------------------------------------------ */

#define _VI_ERROR (-2147483647L - 1)
/* The base is the lowest 32-bit integer, written as a subtraction because 2147483648 does not fit
   a 32-bit long. Adding an offset sets the low bits and leaves the sign bit, so the sum is
   negative. */
#define VI_ERROR_SYSTEM_ERROR (_VI_ERROR + 0x3FFF0000L)
#define VI_ERROR_INV_OBJECT (_VI_ERROR + 0x3FFF000EL)
/* The same value under a second name; using both as case labels in one switch does not compile. */
#define VI_ERROR_INV_SESSION VI_ERROR_INV_OBJECT
#define VI_ERROR_RSRC_LOCKED (_VI_ERROR + 0x3FFF000FL)
#define VI_ERROR_INV_EXPR (_VI_ERROR + 0x3FFF0010L)
#define VI_ERROR_RSRC_NFOUND (_VI_ERROR + 0x3FFF0011L)
#define VI_ERROR_INV_RSRC_NAME (_VI_ERROR + 0x3FFF0012L)
#define VI_ERROR_INV_ACC_MODE (_VI_ERROR + 0x3FFF0013L)
/* -2147483648 + 0x3FFF0015 = -1073807339, which is 0xBFFF0015 when shown as unsigned. */
#define VI_ERROR_TMO (_VI_ERROR + 0x3FFF0015L)
#define VI_ERROR_CLOSING_FAILED (_VI_ERROR + 0x3FFF0016L)
#define VI_ERROR_INV_DEGREE (_VI_ERROR + 0x3FFF001BL)
#define VI_ERROR_INV_JOB_ID (_VI_ERROR + 0x3FFF001CL)
#define VI_ERROR_NSUP_ATTR (_VI_ERROR + 0x3FFF001DL)
#define VI_ERROR_NSUP_ATTR_STATE (_VI_ERROR + 0x3FFF001EL)
#define VI_ERROR_ATTR_READONLY (_VI_ERROR + 0x3FFF001FL)
#define VI_ERROR_INV_LOCK_TYPE (_VI_ERROR + 0x3FFF0020L)
#define VI_ERROR_INV_ACCESS_KEY (_VI_ERROR + 0x3FFF0021L)
#define VI_ERROR_INV_EVENT (_VI_ERROR + 0x3FFF0026L)
#define VI_ERROR_INV_MECH (_VI_ERROR + 0x3FFF0027L)
#define VI_ERROR_HNDLR_NINSTALLED (_VI_ERROR + 0x3FFF0028L)
#define VI_ERROR_INV_HNDLR_REF (_VI_ERROR + 0x3FFF0029L)
#define VI_ERROR_INV_CONTEXT (_VI_ERROR + 0x3FFF002AL)
#define VI_ERROR_QUEUE_OVERFLOW (_VI_ERROR + 0x3FFF002DL)
#define VI_ERROR_NENABLED (_VI_ERROR + 0x3FFF002FL)
#define VI_ERROR_ABORT (_VI_ERROR + 0x3FFF0030L)
#define VI_ERROR_RAW_WR_PROT_VIOL (_VI_ERROR + 0x3FFF0034L)
#define VI_ERROR_RAW_RD_PROT_VIOL (_VI_ERROR + 0x3FFF0035L)
#define VI_ERROR_OUTP_PROT_VIOL (_VI_ERROR + 0x3FFF0036L)
#define VI_ERROR_INP_PROT_VIOL (_VI_ERROR + 0x3FFF0037L)
#define VI_ERROR_BERR (_VI_ERROR + 0x3FFF0038L)
#define VI_ERROR_IN_PROGRESS (_VI_ERROR + 0x3FFF0039L)
#define VI_ERROR_INV_SETUP (_VI_ERROR + 0x3FFF003AL)
#define VI_ERROR_QUEUE_ERROR (_VI_ERROR + 0x3FFF003BL)
#define VI_ERROR_ALLOC (_VI_ERROR + 0x3FFF003CL)
#define VI_ERROR_INV_MASK (_VI_ERROR + 0x3FFF003DL)
#define VI_ERROR_IO (_VI_ERROR + 0x3FFF003EL)
#define VI_ERROR_INV_FMT (_VI_ERROR + 0x3FFF003FL)
#define VI_ERROR_NSUP_FMT (_VI_ERROR + 0x3FFF0041L)
#define VI_ERROR_LINE_IN_USE (_VI_ERROR + 0x3FFF0042L)
#define VI_ERROR_NSUP_MODE (_VI_ERROR + 0x3FFF0046L)
#define VI_ERROR_SRQ_NOCCURRED (_VI_ERROR + 0x3FFF004AL)
#define VI_ERROR_INV_SPACE (_VI_ERROR + 0x3FFF004EL)
#define VI_ERROR_INV_OFFSET (_VI_ERROR + 0x3FFF0051L)
#define VI_ERROR_INV_WIDTH (_VI_ERROR + 0x3FFF0052L)
#define VI_ERROR_NSUP_OFFSET (_VI_ERROR + 0x3FFF0054L)
#define VI_ERROR_NSUP_VAR_WIDTH (_VI_ERROR + 0x3FFF0055L)
#define VI_ERROR_WINDOW_NMAPPED (_VI_ERROR + 0x3FFF0057L)
#define VI_ERROR_RESP_PENDING (_VI_ERROR + 0x3FFF0059L)
#define VI_ERROR_NLISTENERS (_VI_ERROR + 0x3FFF005FL)
#define VI_ERROR_NCIC (_VI_ERROR + 0x3FFF0060L)
#define VI_ERROR_NSYS_CNTLR (_VI_ERROR + 0x3FFF0061L)
#define VI_ERROR_NSUP_OPER (_VI_ERROR + 0x3FFF0067L)
#define VI_ERROR_INTR_PENDING (_VI_ERROR + 0x3FFF0068L)
#define VI_ERROR_ASRL_PARITY (_VI_ERROR + 0x3FFF006AL)
#define VI_ERROR_ASRL_FRAMING (_VI_ERROR + 0x3FFF006BL)
#define VI_ERROR_ASRL_OVERRUN (_VI_ERROR + 0x3FFF006CL)
#define VI_ERROR_TRIG_NMAPPED (_VI_ERROR + 0x3FFF006EL)
#define VI_ERROR_NSUP_ALIGN_OFFSET (_VI_ERROR + 0x3FFF0070L)
#define VI_ERROR_USER_BUF (_VI_ERROR + 0x3FFF0071L)
#define VI_ERROR_RSRC_BUSY (_VI_ERROR + 0x3FFF0072L)
#define VI_ERROR_NSUP_WIDTH (_VI_ERROR + 0x3FFF0076L)
#define VI_ERROR_INV_PARAMETER (_VI_ERROR + 0x3FFF0078L)
#define VI_ERROR_INV_PROT (_VI_ERROR + 0x3FFF0079L)
#define VI_ERROR_INV_SIZE (_VI_ERROR + 0x3FFF007BL)
#define VI_ERROR_WINDOW_MAPPED (_VI_ERROR + 0x3FFF0080L)
#define VI_ERROR_NIMPL_OPER (_VI_ERROR + 0x3FFF0081L)
#define VI_ERROR_INV_LENGTH (_VI_ERROR + 0x3FFF0083L)
#define VI_ERROR_INV_MODE (_VI_ERROR + 0x3FFF0091L)
#define VI_ERROR_SESN_NLOCKED (_VI_ERROR + 0x3FFF009CL)
#define VI_ERROR_MEM_NSHARED (_VI_ERROR + 0x3FFF009DL)
#define VI_ERROR_LIBRARY_NFOUND (_VI_ERROR + 0x3FFF009EL)
#define VI_ERROR_NSUP_INTR (_VI_ERROR + 0x3FFF009FL)
#define VI_ERROR_INV_LINE (_VI_ERROR + 0x3FFF00A0L)
#define VI_ERROR_FILE_ACCESS (_VI_ERROR + 0x3FFF00A1L)
#define VI_ERROR_FILE_IO (_VI_ERROR + 0x3FFF00A2L)
#define VI_ERROR_NSUP_LINE (_VI_ERROR + 0x3FFF00A3L)
#define VI_ERROR_NSUP_MECH (_VI_ERROR + 0x3FFF00A4L)
#define VI_ERROR_INTF_NUM_NCONFIG (_VI_ERROR + 0x3FFF00A5L)
#define VI_ERROR_CONN_LOST (_VI_ERROR + 0x3FFF00A6L)
#define VI_ERROR_NPERMISSION (_VI_ERROR + 0x3FFF00A8L)

/* ---- Attributes ------------------------------------------------------- */

#define VI_ATTR_RSRC_CLASS 0xBFFF0001UL
/* Attributes whose value starts with 0xBFFF are strings: viGetAttribute fills a character buffer
   for them. Those starting with 0x3FFF are numeric and need a variable of exactly the attribute's
   type. */
#define VI_ATTR_RSRC_NAME 0xBFFF0002UL
#define VI_ATTR_RSRC_IMPL_VERSION 0x3FFF0003UL
#define VI_ATTR_RSRC_LOCK_STATE 0x3FFF0004UL
#define VI_ATTR_MAX_QUEUE_LENGTH 0x3FFF0005UL
#define VI_ATTR_SEND_END_EN 0x3FFF0016UL
/* Only names the character; VI_ATTR_TERMCHAR_EN makes reads stop at it. Serial sessions also use
   it when their end mode is VI_ASRL_END_TERMCHAR. */
#define VI_ATTR_TERMCHAR 0x3FFF0018UL
/* Milliseconds for the session's I/O calls, separate from the timeout argument of viOpen. */
#define VI_ATTR_TMO_VALUE 0x3FFF001AUL
#define VI_ATTR_GPIB_READDR_EN 0x3FFF001BUL
#define VI_ATTR_IO_PROT 0x3FFF001CUL
#define VI_ATTR_DMA_ALLOW_EN 0x3FFF001EUL
#define VI_ATTR_ASRL_BAUD 0x3FFF0021UL
#define VI_ATTR_ASRL_DATA_BITS 0x3FFF0022UL
#define VI_ATTR_ASRL_PARITY 0x3FFF0023UL
#define VI_ATTR_ASRL_STOP_BITS 0x3FFF0024UL
#define VI_ATTR_ASRL_FLOW_CNTRL 0x3FFF0025UL
#define VI_ATTR_RD_BUF_OPER_MODE 0x3FFF002AUL
#define VI_ATTR_RD_BUF_SIZE 0x3FFF002BUL
#define VI_ATTR_WR_BUF_OPER_MODE 0x3FFF002DUL
#define VI_ATTR_WR_BUF_SIZE 0x3FFF002EUL
#define VI_ATTR_SUPPRESS_END_EN 0x3FFF0036UL
#define VI_ATTR_TERMCHAR_EN 0x3FFF0038UL
#define VI_ATTR_MAINFRAME_LA 0x3FFF0070UL
#define VI_ATTR_MANF_NAME 0xBFFF0072UL
#define VI_ATTR_MODEL_NAME 0xBFFF0077UL
#define VI_ATTR_ASRL_AVAIL_NUM 0x3FFF00ACUL
#define VI_ATTR_ASRL_CTS_STATE 0x3FFF00AEUL
#define VI_ATTR_ASRL_DCD_STATE 0x3FFF00AFUL
#define VI_ATTR_ASRL_DSR_STATE 0x3FFF00B1UL
#define VI_ATTR_ASRL_DTR_STATE 0x3FFF00B2UL
#define VI_ATTR_ASRL_END_IN 0x3FFF00B3UL
#define VI_ATTR_ASRL_END_OUT 0x3FFF00B4UL
#define VI_ATTR_ASRL_REPLACE_CHAR 0x3FFF00BEUL
#define VI_ATTR_ASRL_RI_STATE 0x3FFF00BFUL
#define VI_ATTR_ASRL_RTS_STATE 0x3FFF00C0UL
#define VI_ATTR_ASRL_XON_CHAR 0x3FFF00C1UL
#define VI_ATTR_ASRL_XOFF_CHAR 0x3FFF00C2UL
#define VI_ATTR_RM_SESSION 0x3FFF00C4UL
#define VI_ATTR_VXI_LA 0x3FFF00D5UL
#define VI_ATTR_MANF_ID 0x3FFF00D9UL
#define VI_ATTR_MODEL_CODE 0x3FFF00DFUL
#define VI_ATTR_SLOT 0x3FFF00E8UL
#define VI_ATTR_INTF_INST_NAME 0xBFFF00E9UL
#define VI_ATTR_RSRC_SPEC_VERSION 0x3FFF0170UL
#define VI_ATTR_INTF_TYPE 0x3FFF0171UL
#define VI_ATTR_GPIB_PRIMARY_ADDR 0x3FFF0172UL
#define VI_ATTR_GPIB_SECONDARY_ADDR 0x3FFF0173UL
#define VI_ATTR_RSRC_MANF_NAME 0xBFFF0174UL
#define VI_ATTR_RSRC_MANF_ID 0x3FFF0175UL
#define VI_ATTR_INTF_NUM 0x3FFF0176UL
/* The trigger line a session is set to use; the line that actually fired is read from the event
   context with VI_ATTR_RECV_TRIG_ID. */
#define VI_ATTR_TRIG_ID 0x3FFF0177UL
#define VI_ATTR_GPIB_REN_STATE 0x3FFF0181UL
#define VI_ATTR_GPIB_UNADDR_EN 0x3FFF0184UL
#define VI_ATTR_FILE_APPEND_EN 0x3FFF0192UL
#define VI_ATTR_TCPIP_ADDR 0xBFFF0195UL
#define VI_ATTR_TCPIP_HOSTNAME 0xBFFF0196UL
#define VI_ATTR_TCPIP_DEVICE_NAME 0xBFFF0199UL
#define VI_ATTR_4882_COMPLIANT 0x3FFF019FUL
#define VI_ATTR_USB_SERIAL_NUM 0xBFFF01A0UL
#define VI_ATTR_USB_INTFC_NUM 0x3FFF01A1UL
#define VI_ATTR_USB_PROTOCOL 0x3FFF01A7UL
#define VI_ATTR_USB_MAX_INTR_SIZE 0x3FFF01AFUL

/* Attributes of event contexts. */
#define VI_ATTR_JOB_ID 0x3FFF4006UL
#define VI_ATTR_EVENT_TYPE 0x3FFF4010UL
#define VI_ATTR_RECV_TRIG_ID 0x3FFF4012UL
/* The result of the operation that raised the event, read from the event context; it is not the
   status of the viGetAttribute call itself. */
#define VI_ATTR_STATUS 0x3FFF4025UL
#define VI_ATTR_OPER_NAME 0xBFFF4042UL

/* ---- Event types ------------------------------------------------------ */

#define VI_EVENT_IO_COMPLETION 0x3FFF2009UL
/* The top bit is set here, so event types must stay unsigned; in a signed variable this one would
   be negative. */
#define VI_EVENT_TRIG 0xBFFF200AUL
#define VI_EVENT_SERVICE_REQ 0x3FFF200BUL
#define VI_EVENT_CLEAR 0x3FFF200DUL
#define VI_EVENT_EXCEPTION 0xBFFF200EUL
#define VI_EVENT_GPIB_CIC 0x3FFF2012UL
#define VI_EVENT_GPIB_TALK 0x3FFF2013UL
#define VI_EVENT_GPIB_LISTEN 0x3FFF2014UL
#define VI_EVENT_VXI_VME_SYSFAIL 0x3FFF201DUL
#define VI_EVENT_VXI_VME_SYSRESET 0x3FFF201EUL
#define VI_EVENT_VXI_SIGP 0x3FFF2020UL
#define VI_EVENT_VXI_VME_INTR 0xBFFF2021UL
#define VI_EVENT_PXI_INTR 0x3FFF2022UL
#define VI_EVENT_TCPIP_CONNECT 0x3FFF2036UL
#define VI_EVENT_USB_INTR 0x3FFF2037UL
/* A wildcard compared as a whole value, not a mask of event bits, and not a type that an event
   itself carries. */
#define VI_ALL_ENABLED_EVENTS 0x3FFF7FFFUL

/* ---- Functions -------------------------------------------------------- */

ViStatus viOpenDefaultRM(ViPSession vi);
/* The first match is already in desc and retCnt counts it as well: with three matches, two calls
   of viFindNext fetch the rest and a further one reports VI_ERROR_RSRC_NFOUND. The list is
   released with viClose. */
ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]);
ViStatus viFindNext(ViFindList vi, ViChar desc[]);
ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi);
ViStatus viClose(ViObject vi);
/* Takes the value itself, while viGetAttribute takes the address of a variable to fill. */
ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue);
/* Adds no terminator: only the first retCnt bytes of buf are valid, and text needs room for a zero
   that the caller appends. */
ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus viFlush(ViSession vi, ViUInt16 mask);
/* The status byte arrives in the low eight bits of a 16-bit variable; passing the address of a
   single byte would let the call write past it. */
ViStatus viReadSTB(ViSession vi, ViPUInt16 status);
ViStatus viClear(ViSession vi);
ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol);
ViStatus viGpibControlREN(ViSession vi, ViUInt16 mode);
/* Comes before viEnableEvent with VI_HNDLR, which otherwise fails with VI_ERROR_HNDLR_NINSTALLED. */
ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);
/* Takes the same handler and userHandle as the installation, since the pair identifies the entry. */
ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);
ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context);
ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism);

#ifdef __cplusplus
}
#endif

#endif /* TOLVEX_PLATFORM_VISA_H */
