// The icon of each kind of file: a page with a coloured label, or a symbol for pictures, movies and threats.
import type { ReactNode } from 'react';
import type { FileKind } from './fileKind';

const PAGE_LABELS: Partial<Record<FileKind, { label: string; colour: string }>> = {
  pdf: { label: 'PDF', colour: '#d9342b' },
  document: { label: 'DOC', colour: '#2b6cd9' },
  spreadsheet: { label: 'XLS', colour: '#1e8e3e' },
  presentation: { label: 'PPT', colour: '#d9732b' },
  archive: { label: 'ZIP', colour: '#6b6f76' },
};

const KIND_NAMES: Record<FileKind, string> = {
  malware: 'Malware',
  pdf: 'PDF document',
  movie: 'Movie',
  picture: 'Picture',
  document: 'Text document',
  spreadsheet: 'Spreadsheet',
  presentation: 'Presentation',
  archive: 'Archive',
  generic: 'File',
};

function Svg({ size, title, children }: { size: number; title: string; children: ReactNode }) {
  return (
    <svg width={size} height={size} viewBox="0 0 48 48" role="img" aria-label={title} data-kind={title}>
      {children}
    </svg>
  );
}

const page = <path d="M12 4h17l9 9v31H12z" fill="#fff" stroke="#9aa0a6" strokeWidth="1.8" strokeLinejoin="round" />;
const fold = <path d="M29 4v9h9" fill="none" stroke="#9aa0a6" strokeWidth="1.8" strokeLinejoin="round" />;

export function FileKindIcon({ kind, size = 64 }: { kind: FileKind; size?: number }) {
  const title = KIND_NAMES[kind];
  const labelled = PAGE_LABELS[kind];
  if (labelled) {
    return (
      <Svg size={size} title={title}>
        {page}
        {fold}
        <rect x="6" y="26" width="28" height="12" rx="2" fill={labelled.colour} />
        <text x="20" y="35" textAnchor="middle" fontSize="9" fontWeight="700" fill="#fff" fontFamily="sans-serif">
          {labelled.label}
        </text>
      </Svg>
    );
  }
  switch (kind) {
    case 'picture':
      return (
        <Svg size={size} title={title}>
          <rect x="5" y="9" width="38" height="30" rx="3" fill="#fff" stroke="#9aa0a6" strokeWidth="1.8" />
          <circle cx="16" cy="19" r="3.5" fill="#f2b01e" />
          <path d="M8 35l11-11 7 7 5-5 9 9z" fill="#4c8bf5" />
        </Svg>
      );
    case 'movie':
      return (
        <Svg size={size} title={title}>
          <rect x="5" y="10" width="38" height="28" rx="3" fill="#3c4043" />
          <path d="M20 17v14l12-7z" fill="#fff" />
        </Svg>
      );
    case 'malware':
      return (
        <Svg size={size} title={title}>
          <path d="M24 4l16 6v11c0 11-7 19-16 23C15 40 8 32 8 21V10z" fill="#fce8e6" stroke="#d9342b" strokeWidth="1.8" />
          <path d="M18 17l12 12M30 17L18 29" stroke="#d9342b" strokeWidth="3" strokeLinecap="round" />
        </Svg>
      );
    default:
      return (
        <Svg size={size} title={title}>
          {page}
          {fold}
          <path d="M18 24h14M18 30h14M18 36h9" stroke="#9aa0a6" strokeWidth="1.8" strokeLinecap="round" />
        </Svg>
      );
  }
}
