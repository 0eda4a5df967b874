import { Box } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import { TransformComponent, TransformWrapper, type ReactZoomPanPinchRef } from 'react-zoom-pan-pinch';
import type { VaultFile } from '../../vaultRecords';
import { FileKindIcon } from '../tiles/FileKindIcon';
import { useThumbnail } from '../tiles/fileQueries';
import { useBlobSource } from '../tiles/objectUrls';

const MAX_SCALE = 5;
const CENTRE_AFTER_MS = 250;
const UNCOVER_AFTER_MS = 550;

/** The "lg" picture, zoomable up to 5× and movable while zoomed; a double click resets the zoom. */
export function PicturePreview({ file }: { file: VaultFile }) {
  const thumbnail = useThumbnail(file, 'viewer');
  const source = useBlobSource(thumbnail);
  const zoom = useRef<ReactZoomPanPinchRef | null>(null);
  const [zoomed, setZoomed] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [covered, setCovered] = useState(true);

  useEffect(() => {
    if (!loaded) return;
    const centre = setTimeout(() => void zoom.current?.centerView(1, 0), CENTRE_AFTER_MS);
    const uncover = setTimeout(() => setCovered(false), UNCOVER_AFTER_MS);
    return () => {
      clearTimeout(centre);
      clearTimeout(uncover);
    };
  }, [loaded]);

  if (!thumbnail) return <FileKindIcon kind="picture" size={160} />;
  return (
    <Box pos="relative" w="100%" h="100%" data-testid="picture-preview">
      <TransformWrapper
        ref={zoom}
        initialScale={1}
        maxScale={MAX_SCALE}
        centerOnInit
        panning={{ disabled: !zoomed }}
        doubleClick={{ mode: 'reset', disabled: !zoomed }}
        onTransform={(_ref, state) => setZoomed(state.scale > 1.001)}
      >
        {/* Flex, not grid: the picture's max-height then holds against the viewer's space, not its own size. */}
        <TransformComponent wrapperStyle={{ width: '100%', height: '100%' }} contentStyle={{ width: '100%', height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
          <img
            ref={source}
            alt={file.name ?? ''}
            onLoad={() => setLoaded(true)}
            style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain', display: 'block' }}
          />
        </TransformComponent>
      </TransformWrapper>
      {covered && (
        <img
          ref={source}
          alt=""
          aria-hidden="true"
          style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'contain', background: 'rgba(0,0,0,0.9)', pointerEvents: 'none' }}
        />
      )}
    </Box>
  );
}
