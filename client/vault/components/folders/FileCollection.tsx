// A folder's files as a virtualised grid of tiles or list of rows.
import { forwardRef, type CSSProperties, type HTMLAttributes } from 'react';
import { Virtuoso, VirtuosoGrid, type GridComponents } from 'react-virtuoso';
import type { VaultFile } from '../../vaultRecords';
import { FileRow, FileTile, TILE_SIZE } from '../tiles/FileTile';

const GRID_GAP = 12;

const gridComponents: GridComponents = {
  List: forwardRef<HTMLDivElement, HTMLAttributes<HTMLDivElement> & { style?: CSSProperties }>(function GridList({ style, children, ...props }, ref) {
    return (
      <div ref={ref} {...props} style={{ ...style, display: 'flex', flexWrap: 'wrap', gap: GRID_GAP, padding: 16 }}>
        {children}
      </div>
    );
  }),
  Item: ({ children, ...props }) => (
    <div {...props} style={{ width: TILE_SIZE, height: TILE_SIZE }}>
      {children}
    </div>
  ),
};

interface FileCollectionProps {
  files: VaultFile[];
  view: 'grid' | 'list';
  isHighlighted: (file: VaultFile) => boolean;
  onOpen: (file: VaultFile) => void;
}

export function FileCollection({ files, view, isHighlighted, onOpen }: FileCollectionProps) {
  const key = (_: number, file: VaultFile) => String(file.file_id);
  if (view === 'list') {
    return (
      <Virtuoso
        style={{ height: '100%' }}
        data={files}
        computeItemKey={key}
        itemContent={(_, file) => <FileRow file={file} highlighted={isHighlighted(file)} onOpen={onOpen} />}
      />
    );
  }
  return (
    <VirtuosoGrid
      style={{ height: '100%' }}
      data={files}
      computeItemKey={key}
      components={gridComponents}
      itemContent={(_, file) => <FileTile file={file} highlighted={isHighlighted(file)} onOpen={onOpen} />}
    />
  );
}
