import type { PixelCrop } from 'react-image-crop';

/** An image's own size and its size on screen (an HTMLImageElement has all four). */
export interface ShownImage {
  naturalWidth: number;
  naturalHeight: number;
  width: number;
  height: number;
}

export interface SourceRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const PROFILE_PHOTO_SIZE_PX = 200;
export const PROFILE_PHOTO_TYPE = 'image/jpeg';

/** The largest square in the top-left corner, in displayed pixels. */
export function calculateDefaultCrop(image: ShownImage): PixelCrop & { aspect: 1 } {
  return {
    unit: 'px',
    x: 0,
    y: 0,
    width: image.naturalWidth > image.naturalHeight ? image.height : image.width,
    height: image.naturalHeight > image.naturalWidth ? image.width : image.height,
    aspect: 1,
  };
}

/** The part of the original picture that a crop made on the displayed picture covers. */
export function cropSourceRect(image: ShownImage, crop: Pick<PixelCrop, 'x' | 'y' | 'width' | 'height'>): SourceRect {
  const scaleX = image.naturalWidth / image.width;
  const scaleY = image.naturalHeight / image.height;
  const landscape = image.naturalWidth > image.naturalHeight;
  const portrait = image.naturalHeight > image.naturalWidth;
  return {
    x: crop.x * scaleX,
    y: crop.y * scaleY,
    width: landscape ? crop.height * scaleY : crop.width * scaleX,
    height: portrait ? crop.width * scaleX : crop.height * scaleY,
  };
}

/** The cropped area drawn into a 200 × 200 JPEG (quality 1), named after the picked file. */
export async function cropProfilePhoto(
  image: HTMLImageElement,
  crop: Pick<PixelCrop, 'x' | 'y' | 'width' | 'height'>,
  fileName: string,
): Promise<File> {
  const source = cropSourceRect(image, crop);
  const canvas = document.createElement('canvas');
  canvas.width = PROFILE_PHOTO_SIZE_PX;
  canvas.height = PROFILE_PHOTO_SIZE_PX;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('Cannot draw the photo');
  context.imageSmoothingQuality = 'high';
  context.drawImage(image, source.x, source.y, source.width, source.height, 0, 0, PROFILE_PHOTO_SIZE_PX, PROFILE_PHOTO_SIZE_PX);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, PROFILE_PHOTO_TYPE, 1));
  if (!blob) throw new Error('Cannot encode the photo');
  return new File([blob], fileName, { type: PROFILE_PHOTO_TYPE });
}
