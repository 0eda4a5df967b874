// The brand pictures of the identity screens, drawn here so the bundle needs no image files.
import { Box, Stack, Text } from '@mantine/core';
import { useEffect, useState } from 'react';
import { Logo } from '../../core/ui/icons';
import { afterFirstPaint } from '../../core/ui/lateModule';
import { TEXTS } from '../identityTexts';

interface Motif {
  name: string;
  colour: string;
  path: string;
}

// Ten things people keep and share with the product: files, keys, notes, pictures, conversations.
const MOTIFS: readonly Motif[] = [
  { name: 'Vault', colour: '#1c7ed6', path: 'M5 6h14v13H5zM12 10a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5z' },
  { name: 'Family', colour: '#0ca678', path: 'M8 9a2.5 2.5 0 1 0 0-5 2.5 2.5 0 0 0 0 5zM16 9a2.5 2.5 0 1 0 0-5 2.5 2.5 0 0 0 0 5zM3 19c.6-4 2.5-6 5-6s4.4 2 5 6M11 19c.6-4 2.5-6 5-6s4.4 2 5 6' },
  { name: 'Messages', colour: '#7048e8', path: 'M4 5h16v11H9l-5 4z' },
  { name: 'Documents', colour: '#f08c00', path: 'M7 3h7l4 4v14H7zM14 3v4h4M9.5 12h6M9.5 15.5h6' },
  { name: 'Pictures', colour: '#e64980', path: 'M4 5h16v14H4zM4 16l5-5 4 4 2-2 5 5M15.5 9.5h.01' },
  { name: 'Passwords', colour: '#495057', path: 'M8 14a4 4 0 1 1 3.5-6H21v3h-2v3h-3v-3h-4.5A4 4 0 0 1 8 14z' },
  { name: 'Notes', colour: '#2f9e44', path: 'M6 4h12v16H6zM9 8h6M9 12h6M9 16h3' },
  { name: 'Shield', colour: '#1971c2', path: 'M12 3l7 3v6c0 4.5-3 7.5-7 9-4-1.5-7-4.5-7-9V6z' },
  { name: 'Links', colour: '#c2255c', path: 'M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1' },
  { name: 'Home', colour: '#e67700', path: 'M3 11l9-7 9 7M6 9.5V20h12V9.5M10 20v-5h4v5' },
];

function MotifTile({ motif, size }: { motif: Motif; size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 48 48" role="img" aria-label={motif.name}>
      <rect width="48" height="48" rx="12" fill={motif.colour} />
      <g transform="translate(12 12)" fill="none" stroke="#fff" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round">
        <path d={motif.path} />
      </g>
    </svg>
  );
}

// One tile holding all ten motifs, staggered, repeated over the panel. Drawn as a pattern in the page
// rather than as an SVG background image, for which WebKit builds a document of its own; and only after
// the first paint, as painting it takes the window longer than the rest of the sign-in screen.
const COLLAGE_TILE = MOTIFS.map((motif, index) => {
  const x = (index % 5) * 96 + (Math.floor(index / 5) % 2) * 48;
  const y = Math.floor(index / 5) * 84 + 18;
  return (
    <g key={motif.name} transform={`translate(${x} ${y})`}>
      <rect width="48" height="48" rx="12" fill={motif.colour} opacity={0.5} />
      <g transform="translate(12 12)" fill="none" stroke="white" strokeOpacity={0.85} strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round">
        <path d={motif.path} />
      </g>
    </g>
  );
});

function Collage() {
  return (
    <svg aria-hidden="true" style={{ position: 'absolute', inset: 0, width: '100%', height: '100%' }}>
      <defs>
        <pattern id="talvo-brand-collage" width="480" height="168" patternUnits="userSpaceOnUse">{COLLAGE_TILE}</pattern>
      </defs>
      <rect width="100%" height="100%" fill="url(#talvo-brand-collage)" />
    </svg>
  );
}

/** The wide sign-in layout's panel: a collage, the logo and the vision. */
export function BrandPanel() {
  const [collage, setCollage] = useState(false);
  useEffect(() => afterFirstPaint(() => setCollage(true)), []);
  return (
    <Box
      style={{
        position: 'relative',
        flex: 1,
        minWidth: 0,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'linear-gradient(160deg, #0b3d91, #1c7ed6)',
        color: '#fff',
      }}
      p="xl"
    >
      {collage && <Collage />}
      <Stack align="center" maw={420} gap="lg" p="xl" style={{ position: 'relative', background: 'rgba(11, 61, 145, .72)', borderRadius: 16 }}>
        <Box c="white"><Logo letter="#0b3d91" /></Box>
        <Text ta="center" size="lg" fw={500}>{TEXTS.vision}</Text>
      </Stack>
    </Box>
  );
}

/** A strip of the ten brand pictures that keeps scrolling sideways. */
export function BrandStrip() {
  const tiles = [...MOTIFS, ...MOTIFS];
  return (
    <Box style={{ overflow: 'hidden', width: '100%' }} aria-hidden="true">
      <style>{'@keyframes talvo-brand-strip { from { transform: translateX(0) } to { transform: translateX(-50%) } }'}</style>
      <Box style={{ display: 'flex', gap: 16, width: 'max-content', animation: 'talvo-brand-strip 30s linear infinite' }}>
        {tiles.map((motif, index) => <MotifTile key={index} motif={motif} size={88} />)}
      </Box>
    </Box>
  );
}

/** The terms step's picture: a shield over a closed lock. */
export function PrivacyIllustration() {
  return (
    <svg width={140} height={140} viewBox="0 0 140 140" role="img" aria-label="Privacy">
      <circle cx="70" cy="70" r="66" fill="#e7f5ff" />
      <path d="M70 22l36 14v30c0 24-15 41-36 50-21-9-36-26-36-50V36z" fill="#1c7ed6" />
      <rect x="52" y="64" width="36" height="28" rx="5" fill="#fff" />
      <path d="M59 64v-8a11 11 0 0 1 22 0v8" fill="none" stroke="#fff" strokeWidth={6} />
      <circle cx="70" cy="77" r="4" fill="#1c7ed6" />
    </svg>
  );
}
